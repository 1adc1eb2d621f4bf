// The journal: every call into the drawing window, with what the platform answered
// while it ran, appended in order after a checkpoint of the whole state. Replaying
// it through a fresh window gives the same drawing bit for bit (see replay.h).
// The window writes it from its own entry points; where the bytes go is a sink's
// business: a file in the desktop program, memory in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "journalformat.h"

class JournalSink {
 public:
  virtual ~JournalSink() = default;
  // Starts a new journal: what is written next goes into it. The one before, if
  // any, is kept until the new one has been made durable once.
  virtual bool begin() = 0;
  // Appends bytes: the header, or pieces of a frame from writeFrame.
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
  // Appends a whole sealed frame. Its held pixels are written out a piece at a
  // time, unless the sink keeps them as they are; without the memory for a
  // piece, the sink fails as on a full disk.
  virtual bool writeFrame(const journal::Frame& frame);
  // Makes everything written so far durable.
  virtual bool sync() = 0;
  // The drawing ended cleanly: the journal is not needed any more.
  virtual void remove() = 0;
};

class Journal {
 public:
  // Past this size, and once the calls outweigh the checkpoint they start from, a
  // new checkpoint starts a new journal, so that a day of drawing never fills a disk.
  static constexpr std::uint64_t kRotateBytes = std::uint64_t{64} << 20;

  // One call into the window, written when it returns. Calls that arrive while it
  // waits for a dialog are written before it, in the order they end.
  class Entry {
   public:
    explicit Entry(Journal* journal) : journal_(journal) {}
    Entry(Entry&& other) noexcept : journal_(std::exchange(other.journal_, nullptr)) {}
    Entry& operator=(Entry&&) = delete;
    ~Entry() { close(); }
    void close() {
      if (journal_) std::exchange(journal_, nullptr)->endCall();
    }

   private:
    Journal* journal_;
  };

  // When a journal takes its first checkpoint: at once, or as the first call
  // other than a resize begins (or start() is asked), so that a window keeping
  // one from its making takes none before it has shown itself.
  enum class Start { now, atFirstCall };
  // Starts a journal in sink from a checkpoint of checkpoint(), which is asked
  // again whenever the journal starts anew.
  void keep(JournalSink& sink, std::function<DrawingState()> checkpoint, std::uint64_t rotateBytes = kRotateBytes,
            Start start = Start::now);
  // A journal waiting for its first call starts now.
  void start();
  // A clean end: the journal is removed and nothing more is written.
  void remove();
  bool keeping() const { return sink_ != nullptr; }
  // No call is under way: the window is back in its event loop.
  bool idle() const { return depth_ == 0; }
  // True once after the sink has failed; the journal is off from then on.
  bool takeFailure() { return std::exchange(unreported_, false); }

  // The calls. A move that untilTick lets wait is written with the next call, in
  // one frame, and a move after it with nothing between takes its place: while
  // the pen draws, a move only sets where the pen heads, and ticks do the drawing.
  [[nodiscard]] Entry pointer(journal::Kind kind, int button, int shift, float x, float y, bool untilTick = false);
  [[nodiscard]] Entry keyDown(int code, int shift);
  [[nodiscard]] Entry keyPress(int code);
  [[nodiscard]] Entry tick();
  [[nodiscard]] Entry resize(int width, int height);
  [[nodiscard]] Entry command(journal::Command command);
  [[nodiscard]] Entry closeAsked();
  [[nodiscard]] Entry openFile(const std::string& file);
  [[nodiscard]] Entry openData(const std::optional<TiledImage>& picture);
  [[nodiscard]] Entry drop(const SharedPicture& shared);

  // What the platform answered, in the call under way.
  void messageBox(int answer);
  void openDialog(const std::optional<std::string>& file);
  void pictureLoaded(const std::optional<TiledImage>& picture);
  void saveDialog(const std::optional<SaveFileChoice>& choice);
  void pictureSaved(bool saved);
  void clipboard(const SharedPicture& shared);
  void colourDialog(const CHOOSECOLOR& cc, const std::array<std::int32_t, 16>& custom);

 private:
  struct Open {
    journal::Frame frame;  // the record, framed alone unless a move waits to go before it
    journal::Kind kind{};
    bool durable = false;  // made durable once written
  };
  struct Move {
    int button, shift;
    float x, y;
  };
  template <class F>
  Entry begin(journal::Kind kind, bool durable, F&& head);
  void writeWaitingMove();
  journal::Writer top() { return journal::Writer(open_[depth_ - 1].frame); }
  template <class F>
  void answer(journal::AnswerKind kind, F&& write);
  void endCall();
  void write(Open& call);
  static void clear(journal::Frame& frame);
  bool startNew();
  void rotate();
  void fail();

  JournalSink* sink_ = nullptr;
  std::function<DrawingState()> checkpoint_;
  std::uint64_t rotateBytes_ = kRotateBytes;
  std::uint64_t written_ = 0, checkpointBytes_ = 0;
  std::uint64_t rotateAt_ = kRotateBytes;  // written_ past which a new journal is considered
  bool started_ = false;  // the first checkpoint has been written
  // The buffers below are kept for their capacity up to this size.
  static constexpr std::size_t kKeptBufferBytes = std::size_t{64} << 10;
  std::vector<Open> open_;  // calls under way, innermost last
  std::size_t depth_ = 0;
  std::optional<Move> waiting_;        // a move that has not been written yet
  journal::Frame pending_;  // whole records not yet framed: a waiting move, and the record after it
  journal::PointerTrail trail_;
  bool unreported_ = false;
};
