// Replaying a journal: its calls run through a fresh drawing window whose platform
// shows nothing and answers every dialog as the journal says it was answered.
// The same calls in the same order give the same drawing, bit for bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "drawingstate.h"
#include "frmMAIN.h"
#include "journalformat.h"

// A platform that shows nothing and answers from the journal: each answer is
// taken when a call of its kind asks, and a question with no answer of its kind
// next gets the answer of a closed dialog (No, Cancel, nothing).
class QuietPlatform : public Platform {
 public:
  std::deque<journal::Answer> answers;

  void setCaption(const std::string&) override {}
  void setTicking(bool, int) override {}
  void setChecked(MenuItem, bool) override {}
  void setFont(const std::string&, int) override {}
  void setBusy(bool) override {}
  void setInputEnabled(bool) override {}
  SizeF windowSize() override { return {}; }
  SizeF screenSize() override { return {}; }
  void moveWindow(float, float) override {}
  std::string appPath() override { return {}; }
  std::string picturesPath() override { return {}; }
  bool holdsFiles(const std::string&, const std::string&) override { return false; }
  bool canRead(const std::string&) override { return false; }
  void unload() override {}
  int MsgBox(const std::string&, int, const std::string&) override;
  std::optional<std::string> GetOpenFileName(const OpenFileRequest&) override;
  std::optional<TiledImage> LoadPicture(const std::string&) override;
  std::optional<SaveFileChoice> GetSaveFileName(const SaveFileRequest&) override;
  bool SavePicture(const std::string&, PictureFormat, const TiledImage&, std::uint32_t) override;
  void setClipboardPicture(const TiledImage&, std::uint32_t) override {}
  SharedPicture clipboardPicture() override;
  void ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) override;
  void showAbout() override {}
  void openLink(Link) override {}

 private:
  std::optional<journal::Answer> take(journal::AnswerKind kind);
};

// A fresh window that the calls of a journal run through.
class Replayer {
 public:
  explicit Replayer(const DrawingState& start);
  void apply(journal::Call call);
  DrawingState state() const { return form_.checkpoint(); }
  const frmMAIN& window() const { return form_; }

 private:
  QuietPlatform platform_;
  frmMAIN form_;
};

struct Replayed {
  DrawingState state;
  std::size_t calls = 0;  // calls replayed after the checkpoint
  bool torn = false;      // a damaged tail was dropped
};
// The drawing as it was at the journal's last whole record; nothing when the
// bytes hold no whole checkpoint. A record that cannot be read ends the replay
// there, as a torn tail does.
std::optional<Replayed> replayJournal(std::span<const std::uint8_t> bytes);
