// JPEG files by scanlines. libjpeg reports errors through error_exit, which here
// jumps back into the function that set it up; every object that function holds
// is made before the jump is set, and the frames jumped over (libjpeg's and the
// callbacks below) hold nothing that needs destroying.
#include "pictures/jpegfile.h"

#include <QIODevice>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <new>
#include <vector>

#include <jpeglib.h>

#include "pictures/devicewrite.h"

namespace {

struct Errors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); }
// Warnings about damaged data are not printed; the decoding goes on as libjpeg
// decides, and so did Qt's reader.
void quiet(j_common_ptr) {}

jpeg_error_mgr* quietErrors(Errors& errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = fail;
  errors.manager.output_message = quiet;
  return &errors.manager;
}

// Compressed bytes go to the device through a buffer of their own.
struct Destination {
  jpeg_destination_mgr manager;
  QIODevice* device;
  std::vector<JOCTET> buffer;
};

Destination& destinationOf(j_compress_ptr info) { return *reinterpret_cast<Destination*>(info->dest); }

void startBuffer(j_compress_ptr info) {
  Destination& d = destinationOf(info);
  d.manager.next_output_byte = d.buffer.data();
  d.manager.free_in_buffer = d.buffer.size();
}

// A device writing to memory may run out of it; that becomes libjpeg's error
// here, since an exception must not pass through libjpeg's frames.
void send(j_compress_ptr info, std::size_t count) {
  Destination& d = destinationOf(info);
  if (!writeAll(*d.device, reinterpret_cast<const char*>(d.buffer.data()), count))
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

boolean sendFullBuffer(j_compress_ptr info) {
  send(info, destinationOf(info).buffer.size());
  startBuffer(info);
  return TRUE;
}

void sendRest(j_compress_ptr info) {
  const Destination& d = destinationOf(info);
  send(info, d.buffer.size() - d.manager.free_in_buffer);
}

// Compressed bytes come from the device through a buffer of their own. A file
// that ends before the decoder does is cut short: libjpeg would show the rest in
// grey, so it is refused.
struct Source {
  jpeg_source_mgr manager;
  QIODevice* device;
  std::vector<JOCTET> buffer;
  bool cutShort = false;
};

Source& sourceOf(j_decompress_ptr info) { return *reinterpret_cast<Source*>(info->src); }

void startReading(j_decompress_ptr info) {
  Source& s = sourceOf(info);
  s.manager.next_input_byte = s.buffer.data();
  s.manager.bytes_in_buffer = 0;
}

// At the end, an end-of-image marker in place of what is missing stops the
// decoder where it is.
boolean fillBuffer(j_decompress_ptr info) {
  Source& s = sourceOf(info);
  qint64 got = s.device->read(reinterpret_cast<char*>(s.buffer.data()), static_cast<qint64>(s.buffer.size()));
  if (got <= 0) {
    s.cutShort = true;
    s.buffer[0] = 0xFF;
    s.buffer[1] = JPEG_EOI;
    got = 2;
  }
  s.manager.next_input_byte = s.buffer.data();
  s.manager.bytes_in_buffer = static_cast<std::size_t>(got);
  return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
  Source& s = sourceOf(info);
  while (count > static_cast<long>(s.manager.bytes_in_buffer)) {
    count -= static_cast<long>(s.manager.bytes_in_buffer);
    fillBuffer(info);
  }
  if (count > 0) {
    s.manager.next_input_byte += count;
    s.manager.bytes_in_buffer -= static_cast<std::size_t>(count);
  }
}

void endReading(j_decompress_ptr) {}

bool encode(jpeg_compress_struct& info, Errors& errors, const TiledImage& picture, std::uint32_t back, int quality,
            std::uint32_t* row) {
  if (setjmp(errors.jump)) return false;
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  // A pixel 0xFFRRGGBB lies in memory as blue, green, red and a byte to drop.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  auto* rows = reinterpret_cast<JSAMPROW>(row);
  while (info.next_scanline < info.image_height) {
    picture.readRow(static_cast<int>(info.next_scanline), row, back);
    jpeg_write_scanlines(&info, &rows, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

// Whether the header is one of a JPEG decoded here, in grey or colour.
bool readsHeader(jpeg_decompress_struct& info, Errors& errors) {
  if (setjmp(errors.jump)) return false;
  jpeg_read_header(&info, TRUE);
  return info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_YCbCr ||
         info.jpeg_color_space == JCS_RGB;
}

bool decode(jpeg_decompress_struct& info, Errors& errors, QSize size, std::optional<TileWriter>& tiles,
            std::vector<std::uint32_t>& row, std::uint32_t back) {
  if (info.image_width != static_cast<JDIMENSION>(size.width()) ||
      info.image_height != static_cast<JDIMENSION>(size.height()))
    return false;
  if (setjmp(errors.jump)) return false;
  info.out_color_space = JCS_EXT_BGRX;  // 0xFFRRGGBB, the tiles' own pixels
  jpeg_start_decompress(&info);
  tiles.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height), back);
  row.resize(info.output_width);
  auto* rows = reinterpret_cast<JSAMPROW>(row.data());
  while (info.output_scanline < info.output_height) {
    jpeg_read_scanlines(&info, &rows, 1);
    tiles->writeRow(row.data());
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool writeJpeg(QIODevice& device, const TiledImage& picture, std::uint32_t back, int quality) {
  if (picture.empty()) return false;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(picture.width()));
  Destination destination{{}, &device, std::vector<JOCTET>(std::size_t{1} << 16)};
  destination.manager.init_destination = startBuffer;
  destination.manager.empty_output_buffer = sendFullBuffer;
  destination.manager.term_destination = sendRest;
  jpeg_compress_struct info{};
  Errors errors;
  info.err = quietErrors(errors);
  jpeg_create_compress(&info);
  info.dest = &destination.manager;
  const bool written = encode(info, errors, picture, back, quality, row.data());
  jpeg_destroy_compress(&info);
  return written;
}

bool readsAsJpeg(const QByteArray& bytes) {
  if (bytes.isEmpty()) return false;  // which libjpeg's memory source takes for an error
  jpeg_decompress_struct info{};
  Errors errors;
  info.err = quietErrors(errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  const bool ours = readsHeader(info, errors);
  jpeg_destroy_decompress(&info);
  return ours;
}

std::optional<TiledImage> readJpeg(QIODevice& device, QSize size, std::uint32_t back) {
  std::optional<TileWriter> tiles;
  std::vector<std::uint32_t> row;
  Source source{{}, &device, std::vector<JOCTET>(std::size_t{1} << 16)};
  source.manager.init_source = startReading;
  source.manager.fill_input_buffer = fillBuffer;
  source.manager.skip_input_data = skipBytes;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = endReading;
  jpeg_decompress_struct info{};
  Errors errors;
  info.err = quietErrors(errors);
  jpeg_create_decompress(&info);
  info.src = &source.manager;
  bool decoded = false;
  try {
    decoded = readsHeader(info, errors) && decode(info, errors, size, tiles, row, back) && !source.cutShort;
  } catch (const std::bad_alloc&) {
    decoded = false;
  }
  jpeg_destroy_decompress(&info);
  if (!decoded) return std::nullopt;
  return std::move(*tiles).finish();
}
