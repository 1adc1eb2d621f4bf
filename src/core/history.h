// The making of the drawing: every journal of the session kept whole in memory,
// the pixels of pictures taken in and of checkpoints as tiles shared with the
// drawing, and any moment of it shown again. A moment is a number of steps, one
// step a call into the window; moment n is the drawing after the first n calls.
// Going to a moment replays from the nearest checkpoint before it, and
// checkpoints are taken every few seconds of drawing, so that any moment is near.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "canvas.h"
#include "drawingstate.h"
#include "journal.h"
#include "journalformat.h"
#include "replay.h"

class History : public JournalSink {
 public:
  // Checkpoints are this many ticks of drawing apart: 5 s at 50 ms a tick.
  static constexpr std::uint64_t kCheckpointTicks = 100;
  // The checkpoints hold at most this many tiles of their own, the canvas's
  // budget; past it, moments are reached by replaying from further back.
  static constexpr std::size_t kCheckpointTiles =
      static_cast<std::size_t>(Canvas::kMaxPixels / (TiledImage::kTileSize * TiledImage::kTileSize));

  // What the journal writes is kept here and passed on to next, when there is one.
  explicit History(JournalSink* next = nullptr, std::uint64_t checkpointTicks = kCheckpointTicks)
      : next_(next), checkpointTicks_(checkpointTicks) {}

  bool begin() override;
  bool write(std::span<const std::uint8_t> bytes) override;
  bool writeFrame(const journal::Frame& frame) override;
  bool sync() override;
  void remove() override;

  // The journals as bytes, oldest first; each starts from its own checkpoint,
  // where the one before it ended or where a recording was opened. Throws
  // std::bad_alloc.
  std::vector<std::vector<std::uint8_t>> journals() const;
  // Becomes the making held by these journals (a recording's). Each must be whole
  // and replay to its end; otherwise journal::Damaged is thrown, or bad_alloc,
  // and nothing changes.
  void open(std::vector<std::vector<std::uint8_t>> journals);
  // What is written from now on is passed on to next as well.
  void passOnTo(JournalSink* next) { next_ = next; }
  // Becomes other's making, keeping its own sink.
  void adopt(History&& other) {
    journals_ = std::move(other.journals_);
    index_ = std::move(other.index_);
  }
  // Becomes a making of the same journals as other's, sharing their pixels, and
  // goes through it on its own.
  void copy(const History& other) {
    journals_ = other.journals_;
    index_ = {};
  }

  // The moments; each of these first takes in what was written since.
  std::size_t steps();
  // Ticks done before the step: the time of a moment, at the timer's 50 ms.
  std::uint64_t ticksBefore(std::size_t step);
  // The first moment at which this many ticks are done and the next is not.
  std::size_t stepAtTick(std::uint64_t tick);
  // The moments right after the left button let go: the ends of strokes.
  const std::vector<std::size_t>& strokeEnds();
  // The whole state at a moment past the end is the state now.
  DrawingState at(std::size_t step);

 private:
  // A journal as kept: its bytes, and the pixels its frames hold, by the place of
  // their frame's payload. Each such frame's head is sealed over the bytes alone.
  struct Kept {
    std::vector<std::uint8_t> bytes;
    std::map<std::size_t, std::vector<journal::HeldPixels>> held;
  };
  struct Frame {
    std::size_t journal, offset, size;  // the payload's place
    std::size_t firstStep;
    std::uint64_t ticksBefore;
  };
  struct Checkpoint {
    std::size_t frame;  // the state before this frame
    journal::PointerTrail trail;
    DrawingState state;
  };
  struct Index {
    std::vector<Frame> frames;
    std::vector<Checkpoint> checkpoints;
    std::vector<std::size_t> strokeEnds;
    std::unordered_set<const TiledImage::Tile*> held;  // tiles the checkpoints hold
    std::size_t steps = 0;
    std::uint64_t ticks = 0, ticksAtCheckpoint = 0;
    std::size_t journal = 0, read = 0;  // how far the journals are taken in
    std::unique_ptr<Replayer> head;     // the drawing at the end of what is taken in
    journal::PointerTrail trail;
  };

  // Takes in the whole frames written since; strict: damage throws instead of
  // waiting for more bytes.
  void takeIn(Index& index, const std::vector<Kept>& journals, bool strict) const;
  static void addCheckpoint(Index& index, bool needed, bool strict);
  static std::size_t firstStep(const Index& index, std::size_t frame);
  static std::span<const journal::HeldPixels> heldAt(const Kept& kept, std::size_t offset);
  static std::vector<journal::Call> callsOf(std::span<const std::uint8_t> payload,
                                            std::span<const journal::HeldPixels> held, journal::PointerTrail& trail);
  std::vector<journal::Call> callsOf(const Frame& frame, journal::PointerTrail& trail) const;
  Index& indexed();

  JournalSink* next_;
  std::uint64_t checkpointTicks_;
  std::vector<Kept> journals_;
  Index index_;
};
