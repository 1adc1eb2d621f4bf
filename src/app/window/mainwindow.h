// The main window: the Qt side of the drawing window. It builds the menus, runs the
// timer, and implements the platform operations that the core's handlers ask for.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <map>

#include "frmMAIN.h"
#include "platform.h"

class CanvasWidget;
class Dialogs;
class QAction;
class QMenu;
class QSessionManager;

class MainWindow : public QMainWindow, public Platform {
  Q_OBJECT

 public:
  explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  frmMAIN& form() { return form_; }
  CanvasWidget* canvasWidget() const { return canvas_; }
  // Opens a picture file as the canvas, as File > Open does once a file is chosen.
  void openPictureFile(const QString& path);
  // A later start asks for the window: it comes back from the task bar and to the
  // front, and with it any dialog the user still has to answer.
  void bringToFront();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createFileMenu();
  void createEditMenu();
  void createBrushMenu();
  void createHelpMenu();
  // A menu item named and captioned as given, whose command runs the handler.
  QAction* addCommand(QMenu* menu, const char* name, const QString& caption, void (frmMAIN::*handler)(),
                      const QKeySequence& shortcut = {});
  QAction* addCheckItem(QMenu* menu, MenuItem item, const char* name, const QString& caption,
                        void (frmMAIN::*handler)(), const QKeySequence& shortcut = {});
  // The persistent canvas's size, beside which a picture must fit the budget.
  QSize canvasSize() const;
  void tick();
  // Runs the tick timer only while a stroke is drawn and the chase is not paused,
  // so that nothing wakes the program at rest. Called after every event handed to
  // the core that may start or end a stroke or switch the core's timer.
  void syncTimer();
  void endOfSession(QSessionManager& manager);

  // Platform
  void setCaption(const std::string& text) override;
  void setTimer(bool enabled, int intervalMs) override;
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
  std::optional<Bitmap> LoadPicture(const std::string& path) override;
  std::optional<SaveFileChoice> GetSaveFileName(const SaveFileRequest& request) override;
  bool SavePicture(const std::string& path, PictureFormat format, const Bitmap& picture) override;
  void setClipboardPicture(Bitmap picture) override;
  SharedPicture clipboardPicture() override;
  void ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) override;
  void showAbout() override;
  void openLink(Link link) override;

  Dialogs& dialogs_;
  QTimer timer_;
  std::map<MenuItem, QAction*> checkItems_;
  frmMAIN form_;
  CanvasWidget* canvas_;
  // The last position asked for and the frame that the outer size given out
  // before it held; see moveEvent.
  QPointF placed_;
  QSize placedFrame_{-1, -1};
};
