// The browser's Platform: what the drawing window asks of its surroundings, done
// by the page. Dialogs are the page's own; they wait for the user without
// blocking the browser, the wasm stack being set aside until they answer.
#pragma once

#include <memory>

#include "history.h"
#include "platform.h"

class WebPlatform : public Platform {
 public:
  // The canvas is read when a picture comes in, for its budget and back colour.
  void attach(const Canvas& canvas) { canvas_ = &canvas; }

  void setCaption(const std::string& text) override;
  void setTicking(bool ticking, int intervalMs) override;
  void setChecked(MenuItem item, bool checked) override;
  void setFont(const std::string& family, int points) override;
  void setBusy(bool busy) override;
  void setInputEnabled(bool enabled) override;
  SizeF windowSize() override;
  SizeF screenSize() override;
  void moveWindow(float left, float top) override;
  std::string appPath() override;
  std::string picturesPath() override;
  bool holdsFiles(const std::string& folder, const std::string& patterns) override;
  bool canRead(const std::string& format) override;
  void unload() override;

  int MsgBox(const std::string& prompt, int style, const std::string& title) override;
  std::optional<std::string> GetOpenFileName(const OpenFileRequest& request) override;
  std::optional<TiledImage> LoadPicture(const std::string& path) override;
  std::optional<SaveFileChoice> GetSaveFileName(const SaveFileRequest& request) override;
  bool SavePicture(const std::string& path, PictureFormat format, const TiledImage& picture,
                   std::uint32_t back) override;
  void setClipboardPicture(const TiledImage& picture, std::uint32_t back) override;
  SharedPicture clipboardPicture() override;
  void ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) override;
  void showAbout() override;
  void openLink(Link link) override;

  // Whether the core wants ticks now, and how far apart.
  bool ticking() const { return ticking_; }
  int timerInterval() const { return timerInterval_; }

  // A picture the page was handed ("clipboard" or "drop"), decoded and taken
  // through the same budget as a file, or a recording's last canvas.
  SharedPicture sharedPicture(const char* source);
  // A recording opened by the last command, replayed whole, for the window to
  // take once its last canvas has become the canvas.
  std::unique_ptr<History> takeOffered() { return std::move(offered_); }

 private:
  // What the page holds from a source ("file", "clipboard", "drop") as a
  // picture for the canvas; found tells whether it held anything at all.
  std::optional<TiledImage> takeIn(const char* source, bool& found);
  std::optional<TiledImage> openRecording(std::span<const std::uint8_t> start);

  std::unique_ptr<History> offered_;
  const Canvas* canvas_ = nullptr;
  bool ticking_ = false;
  int timerInterval_ = 0;
};
