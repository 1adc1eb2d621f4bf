// The journal's bytes, written and read.
#include "journalformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "canvas.h"
#include "singleprecision.h"

namespace journal {

namespace {

constexpr std::uint8_t kRaw = 0, kRuns = 1;  // how pixels are stored
constexpr int kTile = TiledImage::kTileSize;

std::size_t varintSize(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// A picture's size as it may appear in a journal: within the canvas's budget.
void checkSize(std::uint64_t width, std::uint64_t height) {
  if (width > static_cast<std::uint64_t>(Canvas::kMaxPixels) || height > static_cast<std::uint64_t>(Canvas::kMaxPixels) ||
      width * height > static_cast<std::uint64_t>(Canvas::kMaxPixels))
    throw Damaged("a picture past the budget");
}

int gridCells(int pixels) { return (pixels + kTile - 1) / kTile; }

}  // namespace

// Eight bytes at a time through eight tables, each the one before it advanced
// by a byte: a checkpoint or a picture taken in is checked several times faster
// than a byte at a time, which start-up and a large open both feel.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  static const auto t = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      tables[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
      for (std::size_t i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
  }();
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                   std::uint32_t{p[3]} << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
        t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---- Writing ----------------------------------------------------------------------

void Writer::u16(std::uint16_t v) {
  u8(static_cast<std::uint8_t>(v));
  u8(static_cast<std::uint8_t>(v >> 8));
}

void Writer::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void Writer::u32s(std::span<const std::uint32_t> values) {
  const std::size_t at = out_.size();
  out_.resize(at + 4 * values.size());
  std::uint8_t* p = out_.data() + at;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, values.data(), values.size_bytes());
    return;
  }
  for (const std::uint32_t v : values) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
    p += 4;
  }
}

void Writer::f32(float v) { u32(bitsAs<std::uint32_t>(v)); }

void Writer::varint(std::uint64_t v) {
  while (v >= 0x80) {
    u8(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  u8(static_cast<std::uint8_t>(v));
}

void Writer::zigzag(std::int64_t v) {
  varint(v < 0 ? ~(static_cast<std::uint64_t>(v) << 1) : static_cast<std::uint64_t>(v) << 1);
}

void Writer::text(const std::string& s) {
  varint(s.size());
  out_.insert(out_.end(), s.begin(), s.end());
}

namespace {

constexpr std::size_t kNotShort = SIZE_MAX;

// The runs of one colour that start among these pixels, after `before`, the one
// before them, when every 64 in a row hold a start; otherwise kNotShort. Runs
// are then all shorter than 128, so that each is written in five bytes, and a
// photograph's are counted several times faster than one run at a time.
// (A run of 128 or more would hold a whole group of 64 after its start.)
std::size_t shortRunStarts(std::span<const std::uint32_t> p, std::uint32_t before) {
  std::size_t starts = 0;
  for (std::size_t group = 0; group < p.size(); group += 64) {
    const std::uint32_t* q = p.data() + group;
    const std::size_t n = std::min<std::size_t>(p.size() - group, 64);
    std::uint32_t here = 0;
    if (group > 0 && n == 64) {  // a count known here lets the compiler compare many at once
      for (std::size_t i = 0; i < 64; ++i) here += q[i] != q[i - 1];
    } else {
      here = q[0] != (group ? q[-1] : before);
      for (std::size_t i = 1; i < n; ++i) here += q[i] != q[i - 1];
    }
    if (here == 0) return kNotShort;
    starts += here;
  }
  return starts;
}

// The bytes of runs of one colour for these pixels.
std::size_t runsSize(std::span<const std::uint32_t> p) {
  if (p.empty()) return 0;
  if (const std::size_t starts = shortRunStarts(p, ~p[0]); starts != kNotShort) return 5 * starts;
  std::size_t size = 0;
  for (std::size_t i = 0; i < p.size();) {
    std::size_t j = i + 1;
    while (j < p.size() && p[j] == p[i]) ++j;
    size += varintSize(j - i) + 4;
    i = j;
  }
  return size;
}

std::size_t pixelsSize(std::span<const std::uint32_t> p) { return 1 + std::min(runsSize(p), 4 * p.size()); }

}  // namespace

// Runs of one colour where they are shorter than the pixels themselves, which
// they are for drawings on a plain ground; a photograph stays as it is.
void Writer::pixels(std::span<const std::uint32_t> p) {
  if (runsSize(p) >= 4 * p.size()) {
    u8(kRaw);
    u32s(p);
    return;
  }
  u8(kRuns);
  for (std::size_t i = 0; i < p.size();) {
    std::size_t j = i + 1;
    while (j < p.size() && p[j] == p[i]) ++j;
    varint(j - i);
    u32(p[i]);
    i = j;
  }
}

// A picture's pixels go in and out in the order and form pixels() gives them,
// but a row at a time from and into its tiles, so that recording or replaying a
// picture taken in makes no flat copy of it. A taken-in picture's rows are all
// written, so the back colour given for tiles never written is never read.
constexpr std::uint32_t kPictureBack = toRGB32(Canvas::kWhite);

namespace {

// Calls take(length, colour) for each run of one colour, across rows, and
// rowDone() after each row, which stops the walk by saying false.
template <class Take, class RowDone>
bool eachRun(const TiledImage& p, Take&& take, RowDone&& rowDone) {
  std::vector<std::uint32_t> row(static_cast<std::size_t>(p.width()));
  std::uint32_t value = 0;
  std::size_t length = 0;
  for (int y = 0; y < p.height(); ++y) {
    p.readRow(y, row.data(), kPictureBack);
    for (const std::uint32_t v : row) {
      if (length > 0 && v == value) {
        ++length;
        continue;
      }
      if (length > 0) take(length, value);
      value = v;
      length = 1;
    }
    if (!rowDone()) return false;
  }
  if (length > 0) take(length, value);
  return true;
}

std::size_t pictureRunsSize(const TiledImage& p) {
  if (p.empty()) return 0;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(p.width()));
  std::size_t starts = 0;
  for (int y = 0; y < p.height() && starts != kNotShort; ++y) {
    const std::uint32_t before = row.back();  // the last of the row above
    p.readRow(y, row.data(), kPictureBack);
    const std::size_t here = shortRunStarts(row, y ? before : ~row[0]);
    starts = here == kNotShort ? kNotShort : starts + here;
  }
  if (starts != kNotShort) return 5 * starts;
  std::size_t size = 0;
  eachRun(p, [&](std::size_t n, std::uint32_t) { size += varintSize(n) + 4; }, [] { return true; });
  return size;
}

// A picture's pixels through w; piece() is asked after each row.
template <class Piece>
bool writePicturePixels(Writer& w, const TiledImage& p, bool raw, Piece&& piece) {
  if (!raw) {
    w.u8(kRuns);
    return eachRun(
        p,
        [&](std::size_t n, std::uint32_t v) {
          w.varint(n);
          w.u32(v);
        },
        piece);
  }
  w.u8(kRaw);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(p.width()));
  for (int y = 0; y < p.height(); ++y) {
    p.readRow(y, row.data(), kPictureBack);
    w.u32s(row);
    if (!piece()) return false;
  }
  return true;
}

}  // namespace

void Writer::picture(const std::optional<TiledImage>& p) {
  u8(p ? 1 : 0);
  if (!p) return;
  varint(static_cast<std::uint64_t>(p->width()));
  varint(static_cast<std::uint64_t>(p->height()));
  hold(*p);
}

void Writer::shared(const SharedPicture& s) {
  u8(static_cast<std::uint8_t>(s.kind));
  if (s.kind == SharedPicture::Kind::File) text(s.file);
  if (s.kind == SharedPicture::Kind::Data) picture(s.picture);
}

void writeHeader(std::vector<std::uint8_t>& out) {
  Writer w(out);
  for (std::uint8_t b : kMagic) w.u8(b);
  w.u16(kVersion);
  w.u16(0);
}

void writeFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload) {
  const std::size_t at = out.size();
  out.resize(at + kFrameHeadSize);
  out.insert(out.end(), payload.begin(), payload.end());
  sealFrame(std::span(out).subspan(at));
}

namespace {

void writeHead(std::span<std::uint8_t> frame, std::uint32_t size, std::uint32_t sum) {
  for (int i = 0; i < 4; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    frame[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(sum >> (8 * i));
  }
}

}  // namespace

void sealFrame(std::span<std::uint8_t> frame) {
  const auto payload = frame.subspan(kFrameHeadSize);
  writeHead(frame, static_cast<std::uint32_t>(payload.size()), crc32(payload));
}

// ---- Reading ----------------------------------------------------------------------

std::span<const std::uint8_t> Reader::take(std::size_t n) {
  if (n > in_.size() - at_) throw Damaged("a record runs past its frame");
  const auto out = in_.subspan(at_, n);
  at_ += n;
  return out;
}

std::uint8_t Reader::u8() { return take(1)[0]; }

std::uint16_t Reader::u16() {
  const auto b = take(2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t Reader::u32() {
  const auto b = take(4);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

float Reader::f32() { return bitsAs<float>(u32()); }

std::uint64_t Reader::varint() {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const std::uint8_t b = u8();
    v |= std::uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) return v;
  }
  throw Damaged("a number longer than 64 bits");
}

std::int64_t Reader::zigzag() {
  const std::uint64_t v = varint();
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

int Reader::integer() {
  const std::int64_t v = zigzag();
  if (v < INT32_MIN || v > INT32_MAX) throw Damaged("a number past 32 bits");
  return static_cast<int>(v);
}

std::string Reader::text() {
  const auto b = take(static_cast<std::size_t>(std::min<std::uint64_t>(varint(), SIZE_MAX)));
  return {b.begin(), b.end()};
}

void Reader::pixels(std::span<std::uint32_t> p) {
  const std::uint8_t method = u8();
  if (method == kRaw) {
    if (p.size() > (in_.size() - at_) / 4) throw Damaged("pixels run past their frame");
    for (std::uint32_t& v : p) v = u32();
    return;
  }
  if (method != kRuns) throw Damaged("pixels stored in an unknown way");
  for (std::size_t i = 0; i < p.size();) {
    const std::uint64_t n = varint();
    if (n == 0 || n > p.size() - i) throw Damaged("a run past its picture");
    std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(i), n, u32());
    i += n;
  }
}

std::optional<TiledImage> Reader::picture() {
  if (u8() == 0) return std::nullopt;
  const std::uint64_t width = varint(), height = varint();
  checkSize(width, height);
  if (const HeldPixels* held = this->held()) return std::get<TiledImage>(held->of);
  TileWriter tiles(static_cast<int>(width), static_cast<int>(height), kPictureBack);
  std::vector<std::uint32_t> row(width);
  const std::uint8_t method = u8();
  if (method == kRaw && width * height > (in_.size() - at_) / 4) throw Damaged("pixels run past their frame");
  if (method != kRaw && method != kRuns) throw Damaged("pixels stored in an unknown way");
  std::uint64_t left = width * height, run = 0;
  std::uint32_t value = 0;
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint32_t& v : row) {
      if (method == kRaw) {
        v = u32();
        continue;
      }
      if (run == 0) {
        run = varint();
        if (run == 0 || run > left) throw Damaged("a run past its picture");
        value = u32();
      }
      v = value;
      --run;
      --left;
    }
    tiles.writeRow(row.data());
  }
  return std::move(tiles).finish();
}

const HeldPixels* Reader::held() {
  if (held_.empty() || held_.front().at != at_) return nullptr;
  const HeldPixels* here = &held_.front();
  held_ = held_.subspan(1);
  return here;
}

SharedPicture Reader::shared() {
  SharedPicture s;
  const std::uint8_t kind = u8();
  if (kind > static_cast<std::uint8_t>(SharedPicture::Kind::Data)) throw Damaged("an unknown kind of shared picture");
  s.kind = static_cast<SharedPicture::Kind>(kind);
  if (s.kind == SharedPicture::Kind::File) s.file = text();
  if (s.kind == SharedPicture::Kind::Data) s.picture = picture();
  return s;
}

Frames readFrames(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
    throw Damaged("not a journal");
  Reader header(bytes.subspan(8, 4));
  if (header.u16() != kVersion) throw Damaged("a journal of another version");
  Frames frames;
  std::size_t at = kHeaderSize;
  while (bytes.size() - at >= 8) {
    Reader head(bytes.subspan(at, 8));
    const std::uint32_t size = head.u32(), sum = head.u32();
    if (size == 0 || size > kMaxFrame || size > bytes.size() - at - 8) break;
    const auto payload = bytes.subspan(at + 8, size);
    if (crc32(payload) != sum) break;
    frames.payloads.push_back(payload);
    at += 8 + size;
  }
  frames.wholeBytes = at;
  frames.torn = at != bytes.size();
  return frames;
}

// ---- Checkpoints ------------------------------------------------------------------

namespace {

void writeState(Writer& w, const modMIR& m) {
  for (bool flag : {m.blnDRAW, m.blnERASE, m.blnBUFSEL, m.blnMODIFIED}) w.u8(flag);
  w.i32(m.lngSTEPS);
  for (std::int32_t p : m.lngPRESET) w.i32(p);
  w.f32(m.sngDRAG);
  w.i32(m.udtCC.lStructSize);
  w.i32(m.udtCC.rgbResult);
  w.i32(m.udtCC.Flags);
  w.i32(m.lngBRUSH);
  w.i32(m.lngCOLOR);
  for (std::int32_t c : m.lngCUSTCOL) w.i32(c);
  w.text(m.strLASTFILE);
  for (float v : {m.sngTX, m.sngTY, m.sngPX, m.sngPY, m.sngVX, m.sngVY, m.sngV2, m.sngV, m.sngDX, m.sngDY, m.sngDIST,
                  m.sngDIST2, m.sngDIV, m.sngAX, m.sngAY})
    w.f32(v);
}

modMIR readState(Reader& r) {
  modMIR m;
  for (bool* flag : {&m.blnDRAW, &m.blnERASE, &m.blnBUFSEL, &m.blnMODIFIED}) *flag = r.u8() != 0;
  m.lngSTEPS = r.i32();
  for (std::int32_t& p : m.lngPRESET) p = r.i32();
  m.sngDRAG = r.f32();
  m.udtCC.lStructSize = r.i32();
  m.udtCC.rgbResult = r.i32();
  m.udtCC.Flags = r.i32();
  m.lngBRUSH = r.i32();
  m.lngCOLOR = r.i32();
  for (std::int32_t& c : m.lngCUSTCOL) c = r.i32();
  m.strLASTFILE = r.text();
  for (float* v : {&m.sngTX, &m.sngTY, &m.sngPX, &m.sngPY, &m.sngVX, &m.sngVY, &m.sngV2, &m.sngV, &m.sngDX, &m.sngDY,
                   &m.sngDIST, &m.sngDIST2, &m.sngDIV, &m.sngAX, &m.sngAY})
    *v = r.f32();
  // The window never leaves these ranges; a state outside them is damage.
  const auto steps = [](std::int32_t n) { return n >= 1 && n <= 100; };
  if (!steps(m.lngSTEPS) || !std::all_of(m.lngPRESET.begin(), m.lngPRESET.end(), steps) || m.lngBRUSH < 0 ||
      m.lngBRUSH > 3 || !(m.sngDRAG >= 1 && m.sngDRAG <= 10))
    throw Damaged("a drawing state the window never has");
  return m;
}

// The canvas and the slots share most of their tiles: a checkpoint writes each
// tile once, in a table, and the three images name their tiles by their place
// in it, 0 for a tile never written.
struct TileTable {
  std::unordered_map<const TiledImage::Tile*, std::uint64_t> numbers;
  std::vector<const TiledImage::Tile*> tiles;

  explicit TileTable(const DrawingState& s) {
    for (const TiledImage* image : {&s.canvas, &s.snapshots[0], &s.snapshots[1]})
      for (int row = 0; row < image->rows(); ++row)
        for (int column = 0; column < image->columns(); ++column)
          if (const TiledImage::Tile* t = image->tile(column, row); t && numbers.emplace(t, tiles.size() + 1).second)
            tiles.push_back(t);
  }
};

// All of a checkpoint but its tiles.
void writeFields(Writer& w, const DrawingState& s) {
  writeState(w, s.m);
  w.u8(s.timer.Enabled);
  w.i32(s.timer.Interval);
  for (bool c : s.checked) w.u8(c);
  w.u8(s.undoHoldsUnsaved);
  w.text(s.lastFile);
  w.i32(s.clientWidth);
  w.i32(s.clientHeight);
}

void writeImages(Writer& w, const DrawingState& s, const TileTable& table) {
  for (const TiledImage* image : {&s.canvas, &s.snapshots[0], &s.snapshots[1]}) {
    w.varint(static_cast<std::uint64_t>(image->width()));
    w.varint(static_cast<std::uint64_t>(image->height()));
    for (int row = 0; row < image->rows(); ++row)
      for (int column = 0; column < image->columns(); ++column) {
        const TiledImage::Tile* t = image->tile(column, row);
        w.varint(t ? table.numbers.at(t) : 0);
      }
  }
}

// The tile table and the images; piece() is asked after each tile.
template <class Piece>
bool writeTiles(Writer& w, const DrawingState& s, Piece&& piece) {
  const TileTable table(s);
  w.varint(table.tiles.size());
  for (const TiledImage::Tile* t : table.tiles) {
    w.pixels(*t);
    if (!piece()) return false;
  }
  writeImages(w, s, table);
  return true;
}

// The pixels, nearly all of the tiles' bytes, are only counted, not written.
std::size_t tilesSize(const DrawingState& s) {
  const TileTable table(s);
  std::vector<std::uint8_t> rest;
  Writer w(rest);
  w.varint(table.tiles.size());
  writeImages(w, s, table);
  std::size_t size = rest.size();
  for (const TiledImage::Tile* t : table.tiles) size += pixelsSize(*t);
  return size;
}

}  // namespace

void writeCheckpoint(Writer& w, const DrawingState& s) {
  writeFields(w, s);
  w.hold(s);
}

std::size_t checkpointSize(const DrawingState& s) {
  std::vector<std::uint8_t> fields;
  Writer w(fields);
  writeFields(w, s);
  return fields.size() + tilesSize(s);
}

DrawingState readCheckpoint(Reader& r) {
  DrawingState s;
  s.m = readState(r);
  s.timer.Enabled = r.u8() != 0;
  s.timer.Interval = r.i32();
  for (bool& c : s.checked) c = r.u8() != 0;
  s.undoHoldsUnsaved = r.u8() != 0;
  s.lastFile = r.text();
  s.clientWidth = r.i32();
  s.clientHeight = r.i32();
  if (const HeldPixels* held = r.held()) {
    const auto& kept = std::get<DrawingState>(held->of);
    s.canvas = kept.canvas;
    s.snapshots = kept.snapshots;
    return s;
  }
  // Each tile takes at least six bytes (one run), so a count past what is left
  // is damage, found before anything is allocated for it.
  const std::uint64_t count = r.varint();
  if (count > r.remaining() / 6 || count > static_cast<std::uint64_t>(3 * (Canvas::kMaxPixels / (kTile * kTile) + 1)))
    throw Damaged("more tiles than there is room for");
  std::vector<std::shared_ptr<TiledImage::Tile>> table;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto t = std::make_shared<TiledImage::Tile>();
    r.pixels(*t);
    table.push_back(std::move(t));
  }
  for (TiledImage* image : {&s.canvas, &s.snapshots[0], &s.snapshots[1]}) {
    const std::uint64_t width = r.varint(), height = r.varint();
    checkSize(width, height);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<std::shared_ptr<TiledImage::Tile>> tiles(static_cast<std::size_t>(gridCells(w)) *
                                                         static_cast<std::size_t>(gridCells(h)));
    for (auto& t : tiles) {
      const std::uint64_t n = r.varint();
      if (n > table.size()) throw Damaged("a tile that is not in the table");
      if (n) t = table[n - 1];
    }
    *image = TiledImage(w, h, std::move(tiles));
  }
  return s;
}

// ---- Calls ------------------------------------------------------------------------

void writePointer(Writer& w, PointerTrail& trail, Kind kind, int button, int shift, float x, float y) {
  // A move of whole pixels from whole pixels, with the buttons as before, is
  // written as the steps alone; only when reading it back gives the very same bits.
  if (kind == Kind::MouseMove && trail.known && trail.button == button && trail.shift == shift) {
    const float dx = x - trail.x, dy = y - trail.y;
    const auto isWhole = [](float v) { return std::abs(v) < 1e6f && v == static_cast<float>(static_cast<std::int32_t>(v)); };
    const bool whole = isWhole(dx) && isWhole(dy);
    if (whole) {
      const auto sx = static_cast<std::int64_t>(dx), sy = static_cast<std::int64_t>(dy);
      const float rx = static_cast<float>(static_cast<double>(trail.x) + static_cast<double>(sx));
      const float ry = static_cast<float>(static_cast<double>(trail.y) + static_cast<double>(sy));
      if (bitsAs<std::uint32_t>(rx) == bitsAs<std::uint32_t>(x) &&
          bitsAs<std::uint32_t>(ry) == bitsAs<std::uint32_t>(y)) {
        w.u8(static_cast<std::uint8_t>(Kind::MouseMoveBy));
        w.zigzag(sx);
        w.zigzag(sy);
        trail.x = x;
        trail.y = y;
        return;
      }
    }
  }
  w.u8(static_cast<std::uint8_t>(kind));
  w.zigzag(button);
  w.zigzag(shift);
  w.f32(x);
  w.f32(y);
  trail = {true, button, shift, x, y};
}

bool takesAnswers(Kind kind) { return kind >= Kind::Command; }

namespace {

Answer readAnswer(Reader& r, AnswerKind kind) {
  Answer a;
  a.kind = kind;
  switch (kind) {
    case AnswerKind::MessageBox:
      a.number = r.integer();
      break;
    case AnswerKind::OpenDialog:
      a.present = r.u8() != 0;
      a.text = r.text();
      break;
    case AnswerKind::PictureLoaded:
      a.picture = r.picture();
      break;
    case AnswerKind::SaveDialog:
      a.present = r.u8() != 0;
      a.text = r.text();
      a.number = r.integer();
      break;
    case AnswerKind::PictureSaved:
      a.present = r.u8() != 0;
      break;
    case AnswerKind::Clipboard:
      a.shared = r.shared();
      break;
    case AnswerKind::ColourDialog:
      a.colour = r.i32();
      for (std::int32_t& c : a.custom) c = r.i32();
      break;
    default:
      throw Damaged("an unknown answer");
  }
  return a;
}

}  // namespace

Call readCall(Reader& r, Kind kind, PointerTrail& trail) {
  Call c;
  c.kind = kind;
  switch (kind) {
    case Kind::MouseDown:
    case Kind::MouseMove:
    case Kind::MouseUp:
      c.a = r.integer();
      c.b = r.integer();
      c.x = r.f32();
      c.y = r.f32();
      trail = {true, c.a, c.b, c.x, c.y};
      break;
    case Kind::MouseMoveBy: {
      if (!trail.known) throw Damaged("a short move with no pointer record before it");
      const std::int64_t dx = r.zigzag(), dy = r.zigzag();
      c.kind = Kind::MouseMove;
      c.a = trail.button;
      c.b = trail.shift;
      c.x = trail.x = static_cast<float>(static_cast<double>(trail.x) + static_cast<double>(dx));
      c.y = trail.y = static_cast<float>(static_cast<double>(trail.y) + static_cast<double>(dy));
      break;
    }
    case Kind::KeyDown:
    case Kind::Resize:
      c.a = r.integer();
      c.b = r.integer();
      break;
    case Kind::KeyPress:
      c.a = r.integer();
      break;
    case Kind::Tick:
    case Kind::CloseAsked:
      break;
    case Kind::Command: {
      const std::uint8_t command = r.u8();
      if (command < 1 || command > kLastCommand) throw Damaged("an unknown command");
      c.command = static_cast<Command>(command);
      break;
    }
    case Kind::OpenFile:
      c.file = r.text();
      break;
    case Kind::OpenData:
      c.picture = r.picture();
      break;
    case Kind::Drop:
      c.shared = r.shared();
      break;
    default:
      throw Damaged("an unknown record");
  }
  if (takesAnswers(kind))
    while (const std::uint8_t answer = r.u8()) c.answers.push_back(readAnswer(r, static_cast<AnswerKind>(answer)));
  return c;
}

// ---- Held pixels ------------------------------------------------------------------

namespace {

template <class Piece>
bool writeHeld(Writer& w, const HeldPixels& held, Piece&& piece) {
  if (const auto* picture = std::get_if<TiledImage>(&held.of)) return writePicturePixels(w, *picture, held.raw, piece);
  return writeTiles(w, std::get<DrawingState>(held.of), piece);
}

}  // namespace

// Outside a frame, held pixels are written in place at once; a picture's into a
// buffer taken at its size: grown as it is written, it would briefly hold up to
// twice a large picture. A picture's runs are counted once, here.
void Writer::hold(std::variant<TiledImage, DrawingState> of) {
  HeldPixels held{out_.size() - (held_ ? kFrameHeadSize : 0), std::move(of)};
  std::size_t size = 0;
  if (const auto* picture = std::get_if<TiledImage>(&held.of)) {
    const std::size_t runs = pictureRunsSize(*picture),
                      raw = 4 * static_cast<std::size_t>(picture->width()) * static_cast<std::size_t>(picture->height());
    held.raw = runs >= raw;
    size = 1 + std::min(runs, raw);
  }
  if (held_) return held_->push_back(std::move(held));
  out_.reserve(out_.size() + size + 64);  // with room for the bytes that end the record
  writeHeld(*this, held, [] { return true; });
}

// Pieces of about this size: large enough that a file takes few writes, small
// enough to be nothing beside a picture.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

bool writeOut(std::span<const std::uint8_t> frame, std::span<const HeldPixels> held, const Out& out) {
  std::size_t from = 0;
  std::vector<std::uint8_t> buffer;
  for (const HeldPixels& h : held) {
    const std::size_t to = kFrameHeadSize + h.at;
    if (!out(frame.subspan(from, to - from))) return false;
    from = to;
    Writer w(buffer);
    const auto piece = [&] {
      if (buffer.size() < kPieceBytes) return true;
      const bool written = out(buffer);
      buffer.clear();
      return written;
    };
    if (!writeHeld(w, h, piece) || !out(buffer)) return false;
    buffer.clear();
  }
  return out(frame.subspan(from));
}

// The pixels are written out once to be counted and checked, and again when a
// sink writes them: never a copy of them as a whole.
std::size_t sealFrame(std::span<std::uint8_t> frame, std::span<const HeldPixels> held) {
  if (held.empty()) {  // a frame of calls alone, as nearly all are
    sealFrame(frame);
    return frame.size();
  }
  std::size_t size = 0;
  std::uint32_t sum = 0;
  writeOut(frame, held, [&](std::span<const std::uint8_t> piece) {
    const std::size_t head = std::min(piece.size(), kFrameHeadSize - std::min(size, kFrameHeadSize));
    sum = crc32(piece.subspan(head), sum);
    size += piece.size();
    return true;
  });
  writeHead(frame, static_cast<std::uint32_t>(size - kFrameHeadSize), sum);
  return size;
}

}  // namespace journal
