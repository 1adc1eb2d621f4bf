// The journal's bytes, written and read.
#include "journalformat.h"

#include <algorithm>
#include <array>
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
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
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
  std::uint32_t c = 0xFFFFFFFFu;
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

// The bytes of runs of one colour for these pixels.
std::size_t runsSize(std::span<const std::uint32_t> p) {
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

void Writer::picture(const std::optional<TiledImage>& p) {
  u8(p ? 1 : 0);
  if (!p) return;
  varint(static_cast<std::uint64_t>(p->width()));
  varint(static_cast<std::uint64_t>(p->height()));
  std::vector<std::uint32_t> row(static_cast<std::size_t>(p->width()));
  const auto eachRun = [&](auto&& take) {
    std::uint32_t value = 0;
    std::size_t length = 0;
    for (int y = 0; y < p->height(); ++y) {
      p->readRow(y, row.data(), kPictureBack);
      for (const std::uint32_t v : row) {
        if (length > 0 && v == value) {
          ++length;
          continue;
        }
        if (length > 0) take(length, value);
        value = v;
        length = 1;
      }
    }
    if (length > 0) take(length, value);
  };
  std::size_t runsSize = 0;
  eachRun([&](std::size_t n, std::uint32_t) { runsSize += varintSize(n) + 4; });
  const std::size_t count = row.size() * static_cast<std::size_t>(p->height());
  if (runsSize >= 4 * count) {
    u8(kRaw);
    // With room for the few bytes that end the record, so that ending it does not
    // double a buffer the size of the picture.
    out_.reserve(out_.size() + 4 * count + 64);
    for (int y = 0; y < p->height(); ++y) {
      p->readRow(y, row.data(), kPictureBack);
      u32s(row);
    }
    return;
  }
  u8(kRuns);
  eachRun([&](std::size_t n, std::uint32_t v) {
    varint(n);
    u32(v);
  });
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

void sealFrame(std::span<std::uint8_t> frame) {
  const auto payload = frame.subspan(kFrameHeadSize);
  const auto size = static_cast<std::uint32_t>(payload.size()), sum = crc32(payload);
  for (int i = 0; i < 4; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    frame[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(sum >> (8 * i));
  }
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

// All of a checkpoint but its tiles' pixels.
void writeFields(Writer& w, const DrawingState& s, const TileTable& table) {
  writeState(w, s.m);
  w.u8(s.timer.Enabled);
  w.i32(s.timer.Interval);
  for (bool c : s.checked) w.u8(c);
  w.u8(s.undoHoldsUnsaved);
  w.text(s.lastFile);
  w.i32(s.clientWidth);
  w.i32(s.clientHeight);
  w.varint(table.tiles.size());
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

}  // namespace

void writeCheckpoint(Writer& w, const DrawingState& s) {
  const TileTable table(s);
  writeFields(w, s, table);
  for (const TiledImage::Tile* t : table.tiles) w.pixels(*t);
  writeImages(w, s, table);
}

// The pixels, nearly all of a checkpoint, are only counted, not written.
std::size_t checkpointSize(const DrawingState& s) {
  const TileTable table(s);
  std::vector<std::uint8_t> rest;
  Writer w(rest);
  writeFields(w, s, table);
  writeImages(w, s, table);
  std::size_t size = rest.size();
  for (const TiledImage::Tile* t : table.tiles) size += pixelsSize(*t);
  return size;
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

}  // namespace journal
