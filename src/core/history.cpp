// The making of the drawing, kept and gone through.
#include "history.h"

#include <algorithm>
#include <new>
#include <utility>

#include "frmMAIN.h"

using journal::Call;
using journal::Damaged;
using journal::Kind;

namespace {

// The payload of the whole frame at offset, if one is there.
std::optional<std::span<const std::uint8_t>> frameAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (bytes.size() - offset < 8) return std::nullopt;
  journal::Reader head(bytes.subspan(offset, 8));
  const std::uint32_t size = head.u32(), sum = head.u32();
  if (size == 0 || size > journal::kMaxFrame || size > bytes.size() - offset - 8) return std::nullopt;
  const auto payload = bytes.subspan(offset + 8, size);
  if (journal::crc32(payload) != sum) return std::nullopt;
  return payload;
}

}  // namespace

// ---- The sink ---------------------------------------------------------------------

// Without the memory for a journal or a frame, the sink fails as one on a full
// disk does, and the journal stops; what is kept so far stays whole.
bool History::begin() {
  if (next_ && !next_->begin()) return false;
  try {
    journals_.emplace_back();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool History::write(std::span<const std::uint8_t> bytes) {
  if (next_ && !next_->write(bytes)) return false;
  try {
    journals_.back().bytes.insert(journals_.back().bytes.end(), bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The frame's pixels stay in their tiles, shared with the drawing; its head is
// sealed again over what is kept as bytes, which is all that is read back here.
bool History::writeFrame(const journal::Frame& frame) {
  if (next_ && !next_->writeFrame(frame)) return false;
  Kept& journal = journals_.back();
  const std::size_t at = journal.bytes.size();
  try {
    journal.bytes.insert(journal.bytes.end(), frame.bytes.begin(), frame.bytes.end());
    if (frame.held.empty()) return true;
    journal.held.emplace(at + journal::kFrameHeadSize, frame.held);
  } catch (const std::bad_alloc&) {
    journal.bytes.resize(at);
    return false;
  }
  journal::sealFrame(std::span(journal.bytes).subspan(at));
  return true;
}

bool History::sync() { return !next_ || next_->sync(); }

void History::remove() {
  if (next_) next_->remove();
}

// ---- Taking journals in -----------------------------------------------------------

void History::open(std::vector<std::vector<std::uint8_t>> journals) {
  if (journals.empty()) throw Damaged("a recording with no journal");
  std::vector<Kept> kept;
  for (std::vector<std::uint8_t>& bytes : journals) kept.push_back({std::move(bytes), {}});
  Index index;
  takeIn(index, kept, true);
  journals_ = std::move(kept);
  index_ = std::move(index);
}

// Each frame that holds pixels is sealed again over them, and written out with
// them; the rest is copied as it is.
std::vector<std::vector<std::uint8_t>> History::journals() const {
  std::vector<std::vector<std::uint8_t>> out;
  for (const Kept& kept : journals_) {
    std::vector<std::uint8_t>& bytes = out.emplace_back();
    std::size_t from = 0;
    for (const auto& [payload, held] : kept.held) {
      const std::size_t frame = payload - journal::kFrameHeadSize;
      bytes.insert(bytes.end(), kept.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   kept.bytes.begin() + static_cast<std::ptrdiff_t>(frame));
      journal::Reader head(std::span(kept.bytes).subspan(frame, journal::kFrameHeadSize));
      std::vector<std::uint8_t> framed(kept.bytes.begin() + static_cast<std::ptrdiff_t>(frame),
                                       kept.bytes.begin() + static_cast<std::ptrdiff_t>(payload + head.u32()));
      journal::sealFrame(framed, held);
      journal::writeOut(framed, held, [&](std::span<const std::uint8_t> piece) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return true;
      });
      from = frame + framed.size();
    }
    bytes.insert(bytes.end(), kept.bytes.begin() + static_cast<std::ptrdiff_t>(from), kept.bytes.end());
  }
  return out;
}

History::Index& History::indexed() {
  // What this program wrote itself always reads; should it not, the moments stay
  // as far as they were read.
  try {
    takeIn(index_, journals_, false);
  } catch (const Damaged&) {
  }
  return index_;
}

std::span<const journal::HeldPixels> History::heldAt(const Kept& kept, std::size_t offset) {
  const auto held = kept.held.find(offset);
  if (held == kept.held.end()) return {};
  return held->second;
}

std::vector<Call> History::callsOf(const Frame& frame, journal::PointerTrail& trail) const {
  const Kept& kept = journals_[frame.journal];
  return callsOf(std::span(kept.bytes).subspan(frame.offset, frame.size), heldAt(kept, frame.offset), trail);
}

std::vector<Call> History::callsOf(std::span<const std::uint8_t> payload, std::span<const journal::HeldPixels> held,
                                   journal::PointerTrail& trail) {
  std::vector<Call> calls;
  journal::Reader r(payload, held);
  journal::PointerTrail next = trail;
  while (!r.atEnd()) {
    const auto kind = static_cast<Kind>(r.u8());
    calls.push_back(journal::readCall(r, kind, next));
  }
  trail = next;
  return calls;
}

void History::takeIn(Index& x, const std::vector<Kept>& journals, bool strict) const {
  while (x.journal < journals.size()) {
    const Kept& kept = journals[x.journal];
    const std::span<const std::uint8_t> bytes = kept.bytes;
    if (x.read == 0) {
      if (bytes.size() < journal::kHeaderSize) {
        if (strict) throw Damaged("a journal cut short");
        return;
      }
      journal::readFrames(bytes.first(journal::kHeaderSize));  // the header: throws for another version
      const auto first = frameAt(bytes, journal::kHeaderSize);
      if (!first) {
        if (strict) throw Damaged("a journal without its checkpoint");
        return;
      }
      journal::Reader r(*first, heldAt(kept, journal::kHeaderSize + 8));
      if (r.u8() != static_cast<std::uint8_t>(Kind::Checkpoint)) throw Damaged("a journal that starts with a call");
      const DrawingState start = journal::readCheckpoint(r);
      if (!r.atEnd()) throw Damaged("a checkpoint that shares its frame");
      x.head = std::make_unique<Replayer>(start);
      x.trail = {};
      x.read = journal::kHeaderSize + 8 + first->size();
      addCheckpoint(x, true, strict);
    }
    while (const auto payload = frameAt(bytes, x.read)) {
      std::vector<Call> calls = callsOf(*payload, heldAt(kept, x.read + 8), x.trail);
      x.frames.push_back({x.journal, x.read + 8, payload->size(), x.steps, x.ticks});
      for (Call& call : calls) {
        const bool tick = call.kind == Kind::Tick;
        const bool strokeEnd = call.kind == Kind::MouseUp && call.a == kLeftButton;
        x.head->apply(std::move(call));
        ++x.steps;
        x.ticks += tick;
        if (strokeEnd) x.strokeEnds.push_back(x.steps);
      }
      x.read += 8 + payload->size();
      if (x.ticks - x.ticksAtCheckpoint >= checkpointTicks_) addCheckpoint(x, false, strict);
    }
    if (x.read != bytes.size() && strict) throw Damaged("a journal with a damaged tail");
    if (x.journal + 1 == journals.size() || x.read != bytes.size()) return;  // the newest may grow
    ++x.journal;
    x.read = 0;
  }
}

// A checkpoint shares its tiles with the drawing it was taken of, so it costs
// only the tiles that no checkpoint before it holds. Those are counted against
// the budget; a checkpoint that a journal starts from is needed, and a recording
// whose needed ones pass the budget is refused.
void History::addCheckpoint(Index& x, bool needed, bool strict) {
  x.ticksAtCheckpoint = x.ticks;
  DrawingState state = x.head->state();
  std::vector<const TiledImage::Tile*> fresh;
  for (const TiledImage* image : {&state.canvas, &state.snapshots[0], &state.snapshots[1]})
    for (int row = 0; row < image->rows(); ++row)
      for (int column = 0; column < image->columns(); ++column)
        if (const TiledImage::Tile* t = image->tile(column, row); t && !x.held.contains(t)) fresh.push_back(t);
  std::sort(fresh.begin(), fresh.end());
  fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
  if (x.held.size() + fresh.size() > kCheckpointTiles) {
    if (!needed) return;
    if (strict) throw Damaged("checkpoints past the budget");
  }
  x.held.insert(fresh.begin(), fresh.end());
  x.checkpoints.push_back({x.frames.size(), x.trail, std::move(state)});
}

// ---- Moments ----------------------------------------------------------------------

std::size_t History::firstStep(const Index& x, std::size_t frame) {
  return frame < x.frames.size() ? x.frames[frame].firstStep : x.steps;
}

std::size_t History::steps() { return indexed().steps; }

const std::vector<std::size_t>& History::strokeEnds() { return indexed().strokeEnds; }

std::uint64_t History::ticksBefore(std::size_t step) {
  const Index& x = indexed();
  if (step >= x.steps) return x.ticks;
  // The frame the step is in, and the ticks in it before the step.
  const auto frame = std::prev(std::upper_bound(x.frames.begin(), x.frames.end(), step,
                                                [](std::size_t s, const Frame& f) { return s < f.firstStep; }));
  journal::PointerTrail trail;  // moves are not counted: any trail reads them
  trail.known = true;
  std::uint64_t ticks = frame->ticksBefore;
  std::size_t at = frame->firstStep;
  for (const Call& call : callsOf(*frame, trail)) {
    if (at++ == step) break;
    ticks += call.kind == Kind::Tick;
  }
  return ticks;
}

std::size_t History::stepAtTick(std::uint64_t tick) {
  const Index& x = indexed();
  if (tick >= x.ticks) return x.steps;
  // The frame with the tick after the ones asked for: the last that starts with
  // no more of them done.
  const auto frame = std::prev(std::upper_bound(x.frames.begin(), x.frames.end(), tick,
                                                [](std::uint64_t t, const Frame& f) { return t < f.ticksBefore; }));
  journal::PointerTrail trail;
  trail.known = true;
  std::uint64_t ticks = frame->ticksBefore;
  std::size_t at = frame->firstStep;
  for (const Call& call : callsOf(*frame, trail)) {
    if (call.kind == Kind::Tick && ticks++ == tick) return at;
    ++at;
  }
  return at;  // not reached: the frame holds that tick
}

DrawingState History::at(std::size_t step) {
  const Index& x = indexed();
  if (step >= x.steps) return x.head ? x.head->state() : DrawingState{};
  // The last checkpoint at or before the step; the one a journal starts from
  // comes after any taken at the end of the journal before, and wins.
  const auto checkpoint =
      std::prev(std::upper_bound(x.checkpoints.begin(), x.checkpoints.end(), step,
                                 [&](std::size_t s, const Checkpoint& c) { return s < firstStep(x, c.frame); }));
  Replayer replayer(checkpoint->state);
  journal::PointerTrail trail = checkpoint->trail;
  std::size_t at = firstStep(x, checkpoint->frame);
  for (std::size_t f = checkpoint->frame; at < step; ++f)
    for (Call& call : callsOf(x.frames[f], trail)) {
      if (at == step) break;
      replayer.apply(std::move(call));
      ++at;
    }
  return replayer.state();
}
