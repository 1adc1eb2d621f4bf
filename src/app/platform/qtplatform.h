// The core's requests of the drawing window, carried out with Qt: on the main
// window, through its dialogs, with picture files and the clipboard. It decides
// nothing; it translates.
#pragma once

#include "platform.h"
#include "window/mainwindow.h"

class Dialogs;

class QtPlatform : public Platform {
 public:
  QtPlatform(MainWindow& window, Dialogs& dialogs);

  // What a MainWindow is made with: a QtPlatform for it that opens these dialogs.
  static MainWindow::PlatformMaker maker(Dialogs& dialogs);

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

 private:
  MainWindow& window_;
  Dialogs& dialogs_;
};
