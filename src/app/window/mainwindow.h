// The main window: the Qt side of the drawing window. It builds the menus, runs the
// timer and shows the canvas; the core's requests reach it through a Platform
// made for it (platform/), which translates them.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "frmMAIN.h"
#include "history.h"
#include "platform.h"

class CanvasWidget;
class QAction;
class QMenu;
class QSessionManager;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Makes the Platform through which the core reaches this window. It is called
  // once, before the core exists, and must not use the window yet.
  using PlatformMaker = std::function<std::unique_ptr<Platform>(MainWindow& window)>;

  explicit MainWindow(const PlatformMaker& makePlatform, QWidget* parent = nullptr);
  ~MainWindow() override;

  frmMAIN& form() { return form_; }
  History& history() { return history_; }
  CanvasWidget* canvasWidget() const { return canvas_.get(); }
  // The persistent canvas's size, beside which a picture must fit the budget.
  QSize canvasSize() const;
  // Opens a picture file as the canvas, as File > Open does once a file is chosen.
  void openPictureFile(const QString& path);
  // A recording that is being opened: once the open has made its last picture
  // the canvas, the history becomes the recording's and goes on from there.
  void offerRecording(std::unique_ptr<History> recording) { offered_ = std::move(recording); }
  // A later start asks for the window: it comes back from the task bar and to the
  // front, and with it any dialog the user still has to answer.
  void bringToFront();

  // What the platform asks of the window.
  void setTimer(bool enabled, int intervalMs);
  void setChecked(MenuItem item, bool checked);
  SizeF windowSize();
  void moveWindow(float left, float top);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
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
  void tick();
  // After every command that may have opened a picture.
  void takeOfferedRecording();
  // ﾌｧｲﾙ > 記録を保存: the history as a recording.
  void saveRecording();
  // Runs the tick timer only while a stroke is drawn and the chase is not paused,
  // so that nothing wakes the program at rest. Called after every event handed to
  // the core that may start or end a stroke or switch the core's timer.
  void syncTimer();
  void endOfSession(QSessionManager& manager);

  std::unique_ptr<Platform> platform_;
  QTimer timer_;
  std::map<MenuItem, QAction*> checkItems_;
  // The drawing's making since the start, or since a recording was opened; the
  // window's journal is written into it, so it goes after the window.
  History history_;
  std::unique_ptr<History> offered_;
  QString recordingFolder_;  // where the last recording was saved
  frmMAIN form_;
  // The widget forwards to form_, so it must go first. QWidget would delete it,
  // as a child, only after form_ is gone; held here, after form_, it goes before.
  std::unique_ptr<CanvasWidget> canvas_;
  // The last position asked for and the frame that the outer size given out
  // before it held; see moveEvent.
  QPointF placed_;
  QSize placedFrame_{-1, -1};
};
