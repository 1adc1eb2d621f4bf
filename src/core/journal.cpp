// The journal, written as the window runs.
#include "journal.h"

#include <algorithm>
#include <new>
#include <utility>

using journal::AnswerKind;
using journal::Kind;
using journal::Writer;

namespace {
constexpr int kLeft = 1;  // the left button, as the window's handlers number it
}  // namespace

bool JournalSink::writeFrame(const journal::Frame& frame) {
  if (frame.held.empty()) return write(frame.bytes);
  try {
    return journal::writeOut(frame.bytes, frame.held, [this](std::span<const std::uint8_t> piece) { return write(piece); });
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void Journal::keep(JournalSink& sink, std::function<DrawingState()> checkpoint, std::uint64_t rotateBytes,
                   Start start) {
  sink_ = &sink;
  checkpoint_ = std::move(checkpoint);
  rotateBytes_ = rotateBytes;
  unreported_ = false;
  started_ = false;
  waiting_.reset();
  if (start == Start::now) startNew();
}

void Journal::start() {
  if (sink_ && !started_) startNew();
}

void Journal::remove() {
  if (sink_) sink_->remove();
  sink_ = nullptr;
}

void Journal::fail() {
  sink_ = nullptr;
  unreported_ = true;
  clear(pending_);
  waiting_.reset();
}

// A header and a checkpoint, made durable before anything else is written, so
// that the journal before it can go. The checkpoint's tiles are held, not
// copied: the sink writes them out or keeps them.
bool Journal::startNew() {
  std::vector<std::uint8_t> header;
  journal::Frame checkpoint;
  std::size_t size = 0;
  try {
    journal::writeHeader(header);
    checkpoint.bytes.resize(journal::kFrameHeadSize);
    Writer w(checkpoint);
    w.u8(static_cast<std::uint8_t>(Kind::Checkpoint));
    journal::writeCheckpoint(w, checkpoint_());
    size = journal::sealFrame(checkpoint.bytes, checkpoint.held);
  } catch (const std::bad_alloc&) {
    fail();
    return false;
  }
  if (!sink_->begin() || !sink_->write(header) || !sink_->writeFrame(checkpoint) || !sink_->sync()) {
    fail();
    return false;
  }
  written_ = checkpointBytes_ = header.size() + size;
  rotateAt_ = rotateBytes_;
  started_ = true;
  trail_ = {};
  waiting_.reset();  // the checkpoint holds where it pointed
  return true;
}

// Once the calls outweigh the checkpoint they start from, a new journal starts
// from a checkpoint of the drawing now, unless that checkpoint would outweigh the
// calls it replaces: after a large picture taken in, it is mostly that picture
// again, and the history would keep it twice for no room saved on disk. The old
// journal then goes on until its calls outweigh that checkpoint, which is only
// counted for that, not written.
void Journal::rotate() {
  std::size_t size = 0;
  try {
    size = journal::checkpointSize(checkpoint_());
  } catch (const std::bad_alloc&) {
    return fail();
  }
  if (size >= written_ - checkpointBytes_)
    rotateAt_ = std::max(rotateAt_, checkpointBytes_ + size);
  else
    startNew();
}

// The record's first bytes are written as the call begins, after any move
// still waiting, which came first; a lack of memory for them (a huge picture)
// turns the journal off rather than the call. A journal yet to start starts
// from the state before the call, which holds such a move, and the resizes of
// a window showing itself: they start none.
template <class F>
Journal::Entry Journal::begin(Kind kind, bool durable, F&& head) {
  if (!sink_ || (!started_ && (kind == Kind::Resize || !startNew()))) return Entry(nullptr);
  try {
    writeWaitingMove();
    if (open_.size() == depth_) open_.emplace_back();
    Open& call = open_[depth_];
    call.frame.bytes.assign(journal::kFrameHeadSize, 0);
    call.kind = kind;
    call.durable = durable;
    Writer w(call.frame);
    head(w);
  } catch (const std::bad_alloc&) {
    fail();
    return Entry(nullptr);
  }
  ++depth_;
  return Entry(this);
}

// The waiting move goes ahead of the next record, in the same frame.
void Journal::writeWaitingMove() {
  if (!waiting_) return;
  if (pending_.bytes.empty()) pending_.bytes.resize(journal::kFrameHeadSize);
  Writer w(pending_);
  journal::writePointer(w, trail_, Kind::MouseMove, waiting_->button, waiting_->shift, waiting_->x, waiting_->y);
  waiting_.reset();
}

void Journal::endCall() {
  Open& call = open_[--depth_];
  if (sink_) write(call);  // else failed while the call ran
  clear(call.frame);
}

// A record is framed as it ends, in place, or behind the move that waited for
// it. A stroke's end and every command are made durable at once; what is
// written in between is made durable by the sink within a second.
void Journal::write(Open& call) {
  journal::Frame* frame = &call.frame;
  std::size_t size = 0;
  try {
    if (journal::takesAnswers(call.kind)) call.frame.bytes.push_back(0);
    writeWaitingMove();  // one that came while this call waited for a dialog
    if (!pending_.bytes.empty()) {
      const std::size_t shift = pending_.bytes.size() - journal::kFrameHeadSize;
      pending_.bytes.insert(pending_.bytes.end(), call.frame.bytes.begin() + journal::kFrameHeadSize,
                            call.frame.bytes.end());
      for (journal::HeldPixels& held : call.frame.held) pending_.held.push_back({held.at + shift, std::move(held.of)});
      frame = &pending_;
    }
    size = journal::sealFrame(frame->bytes, frame->held);
  } catch (const std::bad_alloc&) {
    return fail();
  }
  const bool written = sink_->writeFrame(*frame) && (!call.durable || sink_->sync());
  written_ += size;
  clear(pending_);
  if (!written) return fail();
  if (depth_ == 0 && written_ > rotateAt_ && written_ - checkpointBytes_ > checkpointBytes_) rotate();
}

// Held pixels are let go as soon as they are written, or the canvas would copy
// every tile it draws on next. A buffer that a large record once filled is not
// kept at that size either.
void Journal::clear(journal::Frame& frame) {
  frame.bytes.clear();
  frame.held.clear();
  if (frame.bytes.capacity() > kKeptBufferBytes) std::vector<std::uint8_t>().swap(frame.bytes);
}

// A stroke ends with the left button's release.
Journal::Entry Journal::pointer(Kind kind, int button, int shift, float x, float y, bool untilTick) {
  if (sink_ && untilTick && kind == Kind::MouseMove) {
    waiting_ = Move{button, shift, x, y};
    return Entry(nullptr);
  }
  return begin(kind, kind == Kind::MouseUp && button == kLeft,
               [&](Writer& w) { journal::writePointer(w, trail_, kind, button, shift, x, y); });
}

Journal::Entry Journal::keyDown(int code, int shift) {
  return begin(Kind::KeyDown, false, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::KeyDown));
    w.zigzag(code);
    w.zigzag(shift);
  });
}

Journal::Entry Journal::keyPress(int code) {
  return begin(Kind::KeyPress, false, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::KeyPress));
    w.zigzag(code);
  });
}

Journal::Entry Journal::tick() {
  return begin(Kind::Tick, false, [](Writer& w) { w.u8(static_cast<std::uint8_t>(Kind::Tick)); });
}

Journal::Entry Journal::resize(int width, int height) {
  return begin(Kind::Resize, false, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::Resize));
    w.zigzag(width);
    w.zigzag(height);
  });
}

Journal::Entry Journal::command(journal::Command command) {
  return begin(Kind::Command, true, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::Command));
    w.u8(static_cast<std::uint8_t>(command));
  });
}

Journal::Entry Journal::closeAsked() {
  return begin(Kind::CloseAsked, true, [](Writer& w) { w.u8(static_cast<std::uint8_t>(Kind::CloseAsked)); });
}

Journal::Entry Journal::openFile(const std::string& file) {
  return begin(Kind::OpenFile, true, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::OpenFile));
    w.text(file);
  });
}

Journal::Entry Journal::openData(const std::optional<TiledImage>& picture) {
  return begin(Kind::OpenData, true, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::OpenData));
    w.picture(picture);
  });
}

Journal::Entry Journal::drop(const SharedPicture& shared) {
  return begin(Kind::Drop, true, [&](Writer& w) {
    w.u8(static_cast<std::uint8_t>(Kind::Drop));
    w.shared(shared);
  });
}

// An answer belongs to the innermost call under way; one given outside any call
// (at start-up) changes nothing that a checkpoint does not already hold.
template <class F>
void Journal::answer(AnswerKind kind, F&& write) {
  if (!sink_ || depth_ == 0) return;
  try {
    Writer w = top();
    w.u8(static_cast<std::uint8_t>(kind));
    write(w);
  } catch (const std::bad_alloc&) {
    fail();
  }
}

void Journal::messageBox(int answer_) {
  answer(AnswerKind::MessageBox, [&](Writer& w) { w.zigzag(answer_); });
}

void Journal::openDialog(const std::optional<std::string>& file) {
  answer(AnswerKind::OpenDialog, [&](Writer& w) {
    w.u8(file.has_value());
    w.text(file.value_or(""));
  });
}

void Journal::pictureLoaded(const std::optional<TiledImage>& picture) {
  answer(AnswerKind::PictureLoaded, [&](Writer& w) { w.picture(picture); });
}

void Journal::saveDialog(const std::optional<SaveFileChoice>& choice) {
  answer(AnswerKind::SaveDialog, [&](Writer& w) {
    w.u8(choice.has_value());
    w.text(choice ? choice->path : "");
    w.zigzag(choice ? choice->filterIndex : 0);
  });
}

void Journal::pictureSaved(bool saved) {
  answer(AnswerKind::PictureSaved, [&](Writer& w) { w.u8(saved); });
}

void Journal::clipboard(const SharedPicture& shared) {
  answer(AnswerKind::Clipboard, [&](Writer& w) { w.shared(shared); });
}

void Journal::colourDialog(const CHOOSECOLOR& cc, const std::array<std::int32_t, 16>& custom) {
  answer(AnswerKind::ColourDialog, [&](Writer& w) {
    w.i32(cc.rgbResult);
    for (std::int32_t c : custom) w.i32(c);
  });
}
