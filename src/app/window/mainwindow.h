// The main window: the Qt side of the drawing window. It builds the menus, runs the
// timer and shows the canvas; the core's requests reach it through a Platform
// made for it (platform/), which translates them.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "frmMAIN.h"
#include "history.h"
#include "platform.h"
#include "window/ticktimer.h"

class CanvasWidget;
class HistoryWindow;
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
  void setTicking(bool ticking, int intervalMs);
  void setChecked(MenuItem item, bool checked);
  // The outer size, frame included as far as the window manager has told it.
  SizeF windowSize() const;
  // Places the outer frame's top-left corner, keeping the whole frame on the screen.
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
  // Moves the frame's top-left corner as near to topLeft as keeps the whole frame
  // on the screen, first shrinking a window larger than the screen.
  void placeFrame(QPoint topLeft);
  // After every command that may have opened a picture.
  void takeOfferedRecording();
  // What follows every command: a recording it opened taken, its changes shown,
  // the memory it freed given back.
  void afterCommand();
  // ﾌｧｲﾙ > 記録を保存: the history as a recording.
  void saveRecording();
  // ﾌｧｲﾙ > ｱﾆﾒｰｼｮﾝを書き出す: the making as an animated PNG.
  void exportAnimation();
  // 編集 > 履歴: the history window, beside this one.
  void showHistory();
  void drawFromMoment(std::size_t step);
  void endOfSession(QSessionManager& manager);
  void takePendingDrop();

  std::unique_ptr<Platform> platform_;
  TickTimer tickTimer_;
  std::map<MenuItem, QAction*> checkItems_;
  // The drawing's making since the start, or since a recording was opened; the
  // window's journal is written into it, so it goes after the window.
  History history_;
  std::unique_ptr<History> offered_;
  QString recordingFolder_;  // where the last recording was saved
  QString animationFolder_;  // and the last animation
  frmMAIN form_;
  // The widget forwards to form_, so it must go first. QWidget would delete it,
  // as a child, only after form_ is gone; held here, after form_, it goes before.
  std::unique_ptr<CanvasWidget> canvas_;
  HistoryWindow* historyWindow_ = nullptr;  // a child, made when first asked for
  // A position asked for before the window was framed, and the frame it was worked
  // out with; see moveEvent.
  struct Placement {
    QPointF topLeft;
    QSize frame;
  };
  std::optional<Placement> placing_;
  bool leaveJournal_ = false;  // the session ends without a question: the journal stays
  std::optional<SharedPicture> pendingDrop_;  // dropped during a stroke
};
