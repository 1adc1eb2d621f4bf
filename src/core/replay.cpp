// Replaying a journal through a quiet window.
#include "replay.h"

#include <utility>

using journal::Answer;
using journal::AnswerKind;
using journal::Call;
using journal::Command;
using journal::Kind;

// Only the front answer is looked at; one of another kind stays queued, so answers are used
// strictly in journal order and a question never skips ahead.
std::optional<Answer> QuietPlatform::take(AnswerKind kind) {
  if (answers.empty() || answers.front().kind != kind) return std::nullopt;
  Answer a = std::move(answers.front());
  answers.pop_front();
  return a;
}

int QuietPlatform::MsgBox(const std::string&, int, const std::string&) {
  const auto a = take(AnswerKind::MessageBox);
  // No recorded answer reads as No (7), as if the box had been closed.
  return a ? a->number : kAnswerNo;
}

std::optional<std::string> QuietPlatform::GetOpenFileName(const OpenFileRequest&) {
  auto a = take(AnswerKind::OpenDialog);
  // An answer that is not present is a recorded Cancel.
  if (!a || !a->present) return std::nullopt;
  return std::move(a->text);
}

std::optional<TiledImage> QuietPlatform::LoadPicture(const std::string&) {
  auto a = take(AnswerKind::PictureLoaded);
  // An answer without a picture also counts as a file that could not be read.
  return a ? std::move(a->picture) : std::nullopt;
}

std::optional<SaveFileChoice> QuietPlatform::GetSaveFileName(const SaveFileRequest&) {
  auto a = take(AnswerKind::SaveDialog);
  if (!a || !a->present) return std::nullopt;
  // The number carries the Save row that was chosen, so saveTarget runs as it did.
  return SaveFileChoice{std::move(a->text), a->number};
}

bool QuietPlatform::SavePicture(const std::string&, PictureFormat, const TiledImage&, std::uint32_t) {
  const auto a = take(AnswerKind::PictureSaved);
  // Nothing is written; the answer alone decides whether the save counts as done.
  return a && a->present;
}

SharedPicture QuietPlatform::clipboardPicture() {
  auto a = take(AnswerKind::Clipboard);
  return a ? std::move(a->shared) : SharedPicture{};
}

void QuietPlatform::ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) {
  const auto a = take(AnswerKind::ColourDialog);
  // No answer leaves both the colour and the custom colours untouched, as Cancel does.
  if (!a) return;
  cc.rgbResult = a->colour;
  customColours = a->custom;
}

// platform_ is declared before form_, so it exists when form_ is built with it; restore then
// replaces the empty start with the checkpoint.
Replayer::Replayer(const DrawingState& start) : form_(platform_, Bitmap{}) { form_.restore(start); }

void Replayer::apply(Call call) {
  // Each call gets only its own answers; any left over from the previous call are dropped.
  platform_.answers = std::move(call.answers);
  switch (call.kind) {
    case Kind::MouseDown:
      return form_.Form_MouseDown(call.a, call.b, call.x, call.y);
    case Kind::MouseMove:
      return form_.Form_MouseMove(call.a, call.b, call.x, call.y);
    case Kind::MouseUp:
      return form_.Form_MouseUp(call.a, call.b, call.x, call.y);
    case Kind::KeyDown:
      return form_.Form_KeyDown(call.a, call.b);
    case Kind::KeyPress:
      return form_.Form_KeyPress(call.a);
    case Kind::Tick:
      return form_.tmrCALL_Timer();
    case Kind::Resize:
      return form_.Form_Resize(call.a, call.b);
    case Kind::CloseAsked: {
      // The cancel flag is discarded, and QuietPlatform::unload does nothing, so a close never
      // ends the replay.
      int cancel = 0;
      return form_.Form_QueryUnload(cancel);
    }
    case Kind::OpenFile:
      return form_.openPicture(call.file);
    case Kind::OpenData:
      return form_.openPictureData(call.picture);
    case Kind::Drop:
      return form_.Form_Drop(call.shared);
    case Kind::Command:
      break;
    default:
      throw journal::Damaged("a record that is not a call");
  }
  // The journal numbers commands from 1, hence the - 1 below; the table's order must follow that
  // numbering, and the static_assert keeps its length equal to kLastCommand.
  static constexpr void (frmMAIN::*kCommands[])() = {
      &frmMAIN::mnuFILEOPEN_Click, &frmMAIN::mnuFILESAVE_Click,  &frmMAIN::mnuFILEEXIT_Click,
      &frmMAIN::mnuEDITUNDO_Click, &frmMAIN::mnuEDITERS_Click,   &frmMAIN::mnuEDITCLR_Click,
      &frmMAIN::mnuEDITCOPY_Click, &frmMAIN::mnuEDITPASTE_Click, &frmMAIN::mnuLINECOL_Click,
      &frmMAIN::mnuLINEa_Click,    &frmMAIN::mnuLINEb_Click,     &frmMAIN::mnuLINEc_Click,
      &frmMAIN::mnuLINEd_Click,    &frmMAIN::mnuHELPDOC_Click,   &frmMAIN::mnuHELPVER_Click};
  static_assert(std::size(kCommands) == journal::kLastCommand);
  (form_.*kCommands[static_cast<std::size_t>(call.command) - 1])();
}

std::optional<Replayed> replayJournal(std::span<const std::uint8_t> bytes) {
  journal::Frames frames;
  try {
    frames = journal::readFrames(bytes);
  } catch (const journal::Damaged&) {
    return std::nullopt;
  }
  // No frames at all means no checkpoint, so there is nothing to replay.
  if (frames.payloads.empty()) return std::nullopt;
  journal::Reader first(frames.payloads.front());
  std::optional<Replayer> replayer;
  try {
    if (first.u8() != static_cast<std::uint8_t>(Kind::Checkpoint)) return std::nullopt;
    DrawingState start = journal::readCheckpoint(first);
    if (!first.atEnd()) return std::nullopt;  // a checkpoint has its frame to itself
    replayer.emplace(start);
  } catch (const journal::Damaged&) {
    return std::nullopt;
  }
  Replayed out;
  out.torn = frames.torn;
  journal::PointerTrail trail;
  // A frame is replayed whole or not at all: the calls in it were written together.
  for (std::size_t i = 1; i < frames.payloads.size(); ++i) {
    std::vector<Call> calls;
    try {
      journal::Reader r(frames.payloads[i]);
      // The trail is advanced on a copy and kept only once the whole frame has been read, so a
      // frame that fails halfway leaves it as it was.
      journal::PointerTrail next = trail;
      while (!r.atEnd()) {
        const auto kind = static_cast<Kind>(r.u8());
        calls.push_back(journal::readCall(r, kind, next));
      }
      trail = next;
    } catch (const journal::Damaged&) {
      // Frames after a damaged one are not read, even if they are whole.
      out.torn = true;
      break;
    }
    // Calls run only after their whole frame has been read, so a damaged frame changes nothing in
    // the drawing.
    for (Call& c : calls) replayer->apply(std::move(c));
    out.calls += calls.size();
  }
  out.state = replayer->state();
  return out;
}
