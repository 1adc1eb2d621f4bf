// Test helper: picture files made byte by byte, good ones and hostile ones.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>

inline QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(90);
  if (!writer.write(image)) qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
  return bytes;
}

inline std::uint32_t littleEndian32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uchar>(bytes[at + i]);
  return value;
}

inline void appendLittleEndian(QByteArray& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Qt writes no GIF, so one is put together here: a colour table of up to four
// entries and one picture covering the screen. The LZW codes restart every two
// pixels, which keeps them 3 bits wide.
inline QByteArray gif(const QImage& indexed, int transparentIndex = -1) {
  QByteArray bytes("GIF89a");
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.width()), 2);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.height()), 2);
  bytes.append("\x81\x00\x00", 3);  // a global table of 4 colours
  for (int i = 0; i < 4; ++i) {
    const QRgb c = i < indexed.colorCount() ? indexed.color(i) : 0;
    bytes.append(static_cast<char>(qRed(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qBlue(c)));
  }
  if (transparentIndex >= 0) bytes.append("\x21\xF9\x04\x01\x00\x00", 6).append(static_cast<char>(transparentIndex)).append('\0');
  bytes.append(',');
  appendLittleEndian(bytes, 0, 4);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.width()), 2);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.height()), 2);
  bytes.append('\0').append('\2');  // no local table; 2-bit LZW: clear 4, end 5
  QByteArray data;
  std::uint32_t pending = 0;
  int bits = 0;
  const auto code = [&](std::uint32_t c) {
    pending |= c << bits;
    for (bits += 3; bits >= 8; bits -= 8, pending >>= 8) data.append(static_cast<char>(pending & 0xFF));
  };
  for (int i = 0; i < indexed.width() * indexed.height(); ++i) {
    if (i % 2 == 0) code(4);
    code(indexed.pixelIndex(i % indexed.width(), i / indexed.width()));
  }
  code(5);
  if (bits > 0) data.append(static_cast<char>(pending));
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    bytes.append(static_cast<char>(block.size())).append(block);
  }
  return bytes.append('\0').append(';');
}

// A run-length BMP, 8 bits a pixel; rle holds the coded rows, bottom row first.
inline QByteArray rleBmp(int width, int height, const QList<QRgb>& palette, const QByteArray& rle) {
  const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
  QByteArray bytes("BM");
  appendLittleEndian(bytes, offset + static_cast<std::uint32_t>(rle.size()), 4);
  appendLittleEndian(bytes, 0, 4);
  appendLittleEndian(bytes, offset, 4);
  for (const std::uint32_t field : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    appendLittleEndian(bytes, field, 4);
  appendLittleEndian(bytes, 1, 2);  // planes
  appendLittleEndian(bytes, 8, 2);  // bits a pixel
  for (const std::uint32_t field : {1u, static_cast<std::uint32_t>(rle.size()), 2835u, 2835u,
                                    static_cast<std::uint32_t>(palette.size()), 0u})
    appendLittleEndian(bytes, field, 4);
  for (const QRgb c : palette) appendLittleEndian(bytes, c & 0xFFFFFF, 4);
  return bytes.append(rle);
}

// One row of palette indices run-length coded, 8 or 4 bits a pixel: runs of a
// repeated index as (count, index), stretches of three or more differing
// indices in absolute mode (0, count, indices..., padded to a 16-bit boundary).
inline QByteArray rleRow(const QList<int>& row, int bits) {
  QByteArray out;
  const auto packed = [bits](const QList<int>& indices) {
    QByteArray b;
    if (bits == 8) {
      for (const int i : indices) b.append(static_cast<char>(i));
    } else {
      for (qsizetype k = 0; k < indices.size(); k += 2)
        b.append(static_cast<char>(indices[k] << 4 | (k + 1 < indices.size() ? indices[k + 1] : 0)));
    }
    return b;
  };
  for (qsizetype x = 0; x < row.size();) {
    qsizetype run = 1;
    while (x + run < row.size() && row[x + run] == row[x] && run < 255) ++run;
    if (run >= 2) {
      out.append(static_cast<char>(run)).append(static_cast<char>(bits == 8 ? row[x] : row[x] << 4 | row[x]));
      x += run;
      continue;
    }
    qsizetype literal = 1;
    while (x + literal < row.size() && literal < 255 &&
           (x + literal + 1 >= row.size() || row[x + literal] != row[x + literal + 1]))
      ++literal;
    if (literal < 3) {  // absolute mode needs three; a single becomes a run of one
      out.append('\x01').append(static_cast<char>(bits == 8 ? row[x] : row[x] << 4));
      ++x;
      continue;
    }
    QByteArray data = packed(row.mid(x, literal));
    if (data.size() % 2) data.append('\0');
    out.append('\0').append(static_cast<char>(literal)).append(data);
    x += literal;
  }
  return out;
}

// A BMP of 1, 4, 8, 24 or 32 bits a pixel with a 40-byte header, as most programs
// write them: stored bottom row first, or top row first (a negative height); 4 and
// 8 bits optionally run-length coded. The picture's colour table is the palette;
// 24 and 32 bits store each pixel's colour itself.
inline QByteArray bmp(const QImage& indexed, int bits, bool topDown, bool runLength = false) {
  const int w = indexed.width(), h = indexed.height();
  const bool palette = bits <= 8;
  const QList<QRgb> colours = palette ? indexed.colorTable() : QList<QRgb>{};
  QByteArray data;
  for (int k = 0; k < h; ++k) {
    const int y = topDown ? k : h - 1 - k;
    QList<int> row;
    for (int x = 0; x < w; ++x) row << indexed.pixelIndex(x, y);
    if (runLength) {
      data.append(rleRow(row, bits)).append(k + 1 < h ? QByteArray("\0\0", 2) : QByteArray("\0\1", 2));
      continue;
    }
    QByteArray line;
    if (palette) {
      std::uint32_t pending = 0;
      int filled = 0;
      for (const int i : row) {
        pending = pending << bits | static_cast<std::uint32_t>(i);
        if ((filled += bits) == 8) {
          line.append(static_cast<char>(pending));
          pending = 0;
          filled = 0;
        }
      }
      if (filled) line.append(static_cast<char>(pending << (8 - filled)));
    } else {
      for (const int i : row) appendLittleEndian(line, indexed.color(i) & 0xFFFFFF, bits / 8);
    }
    while (line.size() % 4) line.append('\0');
    data.append(line);
  }
  const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * colours.size());
  QByteArray bytes("BM");
  appendLittleEndian(bytes, offset + static_cast<std::uint32_t>(data.size()), 4);
  appendLittleEndian(bytes, 0, 4);
  appendLittleEndian(bytes, offset, 4);
  appendLittleEndian(bytes, 40, 4);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(w), 4);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(topDown ? -h : h), 4);
  appendLittleEndian(bytes, 1, 2);  // planes
  appendLittleEndian(bytes, static_cast<std::uint32_t>(bits), 2);
  const std::uint32_t compression = runLength ? (bits == 8 ? 1 : 2) : 0;
  for (const std::uint32_t field : {compression, static_cast<std::uint32_t>(data.size()), 2835u, 2835u,
                                    static_cast<std::uint32_t>(colours.size()), 0u})
    appendLittleEndian(bytes, field, 4);
  for (const QRgb c : colours) appendLittleEndian(bytes, c & 0xFFFFFF, 4);
  return bytes.append(data);
}

// A GIF whose screen and picture claim width x height, with a single pixel of data.
inline QByteArray gifClaiming(int width, int height) {
  QImage dot(1, 1, QImage::Format_Indexed8);
  dot.setColorTable({qRgb(255, 0, 0)});
  dot.fill(0);
  QByteArray bytes = gif(dot);
  const qsizetype picture = 6 + 7 + 12 + 1 + 4;  // header, screen, colour table, ',', position
  for (const qsizetype at : {qsizetype{6}, picture}) {
    bytes[at] = static_cast<char>(width & 0xFF);
    bytes[at + 1] = static_cast<char>(width >> 8);
    bytes[at + 2] = static_cast<char>(height & 0xFF);
    bytes[at + 3] = static_cast<char>(height >> 8);
  }
  return bytes;
}

