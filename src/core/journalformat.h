// The journal's bytes: how calls into the drawing window, their answers and
// checkpoints of the whole state are written and read back. docs/journal-format.md
// describes the same bytes for readers in other languages. Everything is little-endian
// and independent of the machine that wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "drawingstate.h"
#include "platform.h"

namespace journal {

// The file starts with these eight bytes, then the version as a 16-bit number and
// 16 bits that are zero in this version.
inline constexpr std::uint8_t kMagic[8] = {'M', 'i', 'r', 'v', 'J', 'r', 'n', 'l'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
// A frame's payload is never larger than this; a length past it is damage.
inline constexpr std::uint32_t kMaxFrame = std::uint32_t{1} << 30;

// What a record is, its first byte.
enum class Kind : std::uint8_t {
  Checkpoint = 0x01,
  MouseDown = 0x10,
  MouseMove = 0x11,
  MouseUp = 0x12,
  MouseMoveBy = 0x13,  // a move given as whole steps from the last pointer record
  KeyDown = 0x20,
  KeyPress = 0x21,
  Tick = 0x22,
  Resize = 0x23,
  Command = 0x30,
  CloseAsked = 0x31,
  OpenFile = 0x32,
  OpenData = 0x33,
  Drop = 0x34,
};

// The menu commands, in menu order.
enum class Command : std::uint8_t {
  mnuFILEOPEN = 1,
  mnuFILESAVE,
  mnuFILEEXIT,
  mnuEDITUNDO,
  mnuEDITERS,
  mnuEDITCLR,
  mnuEDITCOPY,
  mnuEDITPASTE,
  mnuLINECOL,
  mnuLINEa,
  mnuLINEb,
  mnuLINEc,
  mnuLINEd,
  mnuHELPDOC,
  mnuHELPVER,
};
inline constexpr std::uint8_t kLastCommand = static_cast<std::uint8_t>(Command::mnuHELPVER);

// What the platform answered while a command ran; the byte 0 ends the list.
enum class AnswerKind : std::uint8_t {
  MessageBox = 0x01,
  OpenDialog = 0x02,
  PictureLoaded = 0x03,
  SaveDialog = 0x04,
  PictureSaved = 0x05,
  Clipboard = 0x06,
  ColourDialog = 0x07,
};

// Bytes that cannot be what they claim to be.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Chained as zlib's: the CRC of b after a is crc32(b, crc32(a)).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// Room before a frame's payload for its length and checksum.
inline constexpr std::size_t kFrameHeadSize = 8;

// Pixels that a frame leaves in their tiles: a picture's, after its size, or a
// checkpoint's tile table and images, after its other fields. The journal hands
// frames to its sinks this way, so that a picture taken in is never a second
// copy as bytes: a file gets it written out a piece at a time, and the history
// keeps the tiles themselves, shared with the canvas.
struct HeldPixels {
  std::size_t at = 0;  // their place in the payload
  std::variant<TiledImage, DrawingState> of;
  bool raw = false;  // a picture's are stored raw rather than as runs
};

// A frame as the journal hands it to its sinks: room for the head, then the
// payload with its held pixels left out.
struct Frame {
  std::vector<std::uint8_t> bytes;
  std::vector<HeldPixels> held;  // in the order of their places
};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  // Writes into a frame's bytes, after the room for its head; pictures and a
  // checkpoint's tiles are held, not written.
  explicit Writer(Frame& frame) : out_(frame.bytes), held_(&frame.held) {}
  void u8(std::uint8_t v) { out_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u32s(std::span<const std::uint32_t> values);  // each as u32, in one go
  void f32(float v);
  void varint(std::uint64_t v);   // 7 bits a byte, low first; the top bit says more follow
  void zigzag(std::int64_t v);    // 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
  void text(const std::string& s);  // length, then UTF-8
  void picture(const std::optional<TiledImage>& p);
  void shared(const SharedPicture& s);
  void pixels(std::span<const std::uint32_t> p);
  // Pixels that are held in a frame, or written out in their place.
  void hold(std::variant<TiledImage, DrawingState> of);

 private:
  std::vector<std::uint8_t>& out_;
  std::vector<HeldPixels>* held_ = nullptr;
};

class Reader {
 public:
  // held: the pixels a payload that the history kept leaves out; none for bytes
  // from anywhere else.
  explicit Reader(std::span<const std::uint8_t> in, std::span<const HeldPixels> held = {}) : in_(in), held_(held) {}
  bool atEnd() const { return at_ == in_.size(); }
  std::size_t remaining() const { return in_.size() - at_; }
  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  float f32();
  std::uint64_t varint();
  std::int64_t zigzag();
  int integer();  // a zigzag number that must fit an int
  std::string text();
  std::optional<TiledImage> picture();
  SharedPicture shared();
  void pixels(std::span<std::uint32_t> p);
  // The pixels held at this place, if any.
  const HeldPixels* held();

 private:
  std::span<const std::uint8_t> take(std::size_t n);
  std::span<const std::uint8_t> in_;
  std::span<const HeldPixels> held_;
  std::size_t at_ = 0;
};

// The file header and a frame around a payload of whole records.
void writeHeader(std::vector<std::uint8_t>& out);
void writeFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> payload);
// A frame built in place: its payload written after kFrameHeadSize bytes of room,
// which sealFrame fills with the length and checksum, so that a large record is
// never copied to be framed.
void sealFrame(std::span<std::uint8_t> frame);
// The same for a frame whose held pixels count as written out in their places;
// gives the size of the frame so written.
std::size_t sealFrame(std::span<std::uint8_t> frame, std::span<const HeldPixels> held);
// Such a frame, written out a piece at a time: out is given the bytes in order,
// in pieces of a bounded size, and says false to stop. False when it did.
using Out = std::function<bool(std::span<const std::uint8_t>)>;
bool writeOut(std::span<const std::uint8_t> frame, std::span<const HeldPixels> held, const Out& out);

// The payloads of a journal's whole frames, in order. Reading stops at the first
// frame that is cut short or fails its checksum: a torn tail is dropped, never read.
struct Frames {
  std::vector<std::span<const std::uint8_t>> payloads;
  std::size_t wholeBytes = 0;  // header and whole frames
  bool torn = false;           // bytes after the last whole frame were dropped
};
// Throws Damaged when the header is not a journal's of this version.
Frames readFrames(std::span<const std::uint8_t> bytes);

void writeCheckpoint(Writer& w, const DrawingState& state);
// The bytes writeCheckpoint writes, counted without writing them.
std::size_t checkpointSize(const DrawingState& state);
DrawingState readCheckpoint(Reader& r);  // after its kind byte

// The last pointer record's position, against which a short move is written.
struct PointerTrail {
  bool known = false;
  int button = 0, shift = 0;
  float x = 0, y = 0;
};
void writePointer(Writer& w, PointerTrail& trail, Kind kind, int button, int shift, float x, float y);

// One answer of the platform, as read back.
struct Answer {
  AnswerKind kind{};
  int number = 0;                     // MessageBox: the answer; SaveDialog: the filter row
  bool present = false;               // OpenDialog, SaveDialog: a file was chosen; PictureSaved
  std::string text;                   // OpenDialog, SaveDialog: the path
  std::optional<TiledImage> picture;  // PictureLoaded
  SharedPicture shared;               // Clipboard
  std::int32_t colour = 0;            // ColourDialog: rgbResult
  std::array<std::int32_t, 16> custom{};  // ColourDialog: the custom colours after it
};

// One call into the window, as read back.
struct Call {
  Kind kind{};
  int a = 0, b = 0;  // pointer: button, shift; KeyDown: code, shift; KeyPress: code; Resize: width, height
  float x = 0, y = 0;
  Command command{};
  std::string file;               // OpenFile
  std::optional<TiledImage> picture;  // OpenData
  SharedPicture shared;           // Drop
  std::deque<Answer> answers;
};
// Reads the record after its kind byte; a checkpoint is read by readCheckpoint.
Call readCall(Reader& r, Kind kind, PointerTrail& trail);
// Whether records of this kind carry answers.
bool takesAnswers(Kind kind);

}  // namespace journal
