// The main window: its menus, its timer, the canvas, and what is dropped on it.
#include "window/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QSessionManager>

#include "pictures/bitmaps.h"
#include "pictures/rawimage.h"
#include "pictures/sharedpicture.h"
#include "pictures/recordings.h"
#include "window/canvaswidget.h"
#include "window/fonts.h"

namespace {

// The largest client area, a square of the canvas's budget. A larger window would
// show only back colour past what the canvas can hold, while its backing store
// alone took more memory than the canvas may (4 GiB at 32767 pixels square).
constexpr int kMaxClientSide = 8192;
static_assert(std::int64_t{kMaxClientSide} * kMaxClientSide == Canvas::kMaxPixels);

Bitmap startPicture() { return toBitmap(rawImage(QStringLiteral(":/start.raw"))); }

}  // namespace

MainWindow::MainWindow(const PlatformMaker& makePlatform, QWidget* parent)
    : QMainWindow(parent),
      platform_(makePlatform(*this)),
      timer_(this),
      form_(*platform_, startPicture()),
      canvas_(std::make_unique<CanvasWidget>(form_, this)) {
  // The window's own font, which its menus inherit: set before they exist, it
  // sizes the menu bar, and so the client area below it, in the font it will
  // show, whatever fonts the application or its platform theme had set.
  QWidget::setFont(uiFont());
  setWindowTitle(QStringLiteral("Mirvane"));
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(rawImage(QStringLiteral(":/icon-32.raw"))));
  icon.addPixmap(QPixmap::fromImage(rawImage(QStringLiteral(":/icon-16.raw"))));
  QApplication::setWindowIcon(icon);  // every window of the program shows it
  setCentralWidget(canvas_.get());
  setAcceptDrops(true);
  createFileMenu();
  createEditMenu();
  createBrushMenu();
  createHelpMenu();
  timer_.setObjectName("tmrCALL");
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &MainWindow::tick);
  connect(canvas_.get(), &CanvasWidget::forwarded, this, &MainWindow::syncTimer);
  connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::endOfSession);

  // The client area below the menu bar is as large as the start picture.
  const int menuHeight = menuBar()->sizeHint().height();
  resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight + menuHeight);
  setMaximumSize(kMaxClientSide, kMaxClientSide + menuHeight);
  form_.Form_Load();
  form_.keepJournal(history_);
  canvas_->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::createFileMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  menu->setObjectName("mnuFILE");
  addCommand(menu, "mnuFILEOPEN", QStringLiteral("開く(&O)..."), &frmMAIN::mnuFILEOPEN_Click);
  addCommand(menu, "mnuFILESAVE", QStringLiteral("名前を付けて保存(&A)..."), &frmMAIN::mnuFILESAVE_Click,
             QKeySequence("Ctrl+S"));
  QAction* record = menu->addAction(QStringLiteral("記録を保存(&R)..."));
  record->setObjectName("mnuFILERECORD");
  connect(record, &QAction::triggered, this, &MainWindow::saveRecording);
  addCommand(menu, "mnuFILEEXIT", QStringLiteral("終了(&X)"), &frmMAIN::mnuFILEEXIT_Click);
}

void MainWindow::createEditMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  menu->setObjectName("mnuEDIT");
  addCommand(menu, "mnuEDITUNDO", QStringLiteral("やり直し"), &frmMAIN::mnuEDITUNDO_Click, QKeySequence("Ctrl+Z"));
  addCheckItem(menu, MenuItem::mnuEDITERS, "mnuEDITERS", QStringLiteral("消しｺﾞﾑ"), &frmMAIN::mnuEDITERS_Click,
               QKeySequence("Ctrl+A"));
  addCommand(menu, "mnuEDITCLR", QStringLiteral("全消去"), &frmMAIN::mnuEDITCLR_Click);
  addCommand(menu, "mnuEDITCOPY", QStringLiteral("ｺﾋﾟｰ(&C)"), &frmMAIN::mnuEDITCOPY_Click, QKeySequence("Ctrl+C"));
  addCommand(menu, "mnuEDITPASTE", QStringLiteral("貼り付け(&P)"), &frmMAIN::mnuEDITPASTE_Click,
             QKeySequence("Ctrl+V"));
}

void MainWindow::createBrushMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("ﾌﾞﾗｼ(&B)"));
  menu->setObjectName("mnuLINE");
  addCommand(menu, "mnuLINECOL", QStringLiteral("ﾌﾞﾗｼの色(&C)...."), &frmMAIN::mnuLINECOL_Click);
  menu->addSeparator()->setObjectName("mnuLINEsp");
  addCheckItem(menu, MenuItem::mnuLINEa, "mnuLINEa", QStringLiteral("1ﾄﾞｯﾄ"), &frmMAIN::mnuLINEa_Click);
  addCheckItem(menu, MenuItem::mnuLINEb, "mnuLINEb", QStringLiteral("横広"), &frmMAIN::mnuLINEb_Click);
  addCheckItem(menu, MenuItem::mnuLINEC, "mnuLINEC", QStringLiteral("縦広"), &frmMAIN::mnuLINEc_Click);
  addCheckItem(menu, MenuItem::mnuLINEd, "mnuLINEd", QStringLiteral("混合"), &frmMAIN::mnuLINEd_Click);
}

void MainWindow::createHelpMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  menu->setObjectName("mnuHELP");
  addCommand(menu, "mnuHELPDOC", QStringLiteral("ｵﾝﾗｲﾝﾍﾙﾌﾟ(&M)..."), &frmMAIN::mnuHELPDOC_Click);
  addCommand(menu, "mnuHELPVER", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."), &frmMAIN::mnuHELPVER_Click);
}

QAction* MainWindow::addCommand(QMenu* menu, const char* name, const QString& caption, void (frmMAIN::*handler)(),
                                const QKeySequence& shortcut) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  // The window's shortcuts work wherever the focus is inside it.
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  connect(action, &QAction::triggered, this, [this, handler] {
    (form_.*handler)();
    takeOfferedRecording();
    canvas_->showChanges();
    syncTimer();
  });
  return action;
}

// The core holds the check mark; Qt's own toggling on a click is overwritten by
// the core's answer before anyone sees it.
QAction* MainWindow::addCheckItem(QMenu* menu, MenuItem item, const char* name, const QString& caption,
                                  void (frmMAIN::*handler)(), const QKeySequence& shortcut) {
  QAction* action = addCommand(menu, name, caption, handler, shortcut);
  action->setCheckable(true);
  checkItems_[item] = action;
  return action;
}

void MainWindow::openPictureFile(const QString& path) {
  form_.openPicture(path.toStdString());
  takeOfferedRecording();
  canvas_->showChanges();
  syncTimer();
}

QSize MainWindow::canvasSize() const { return {form_.canvas().width(), form_.canvas().height()}; }

void MainWindow::bringToFront() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
  }
}

// The open may have been refused (past the budget, or cancelled by a question);
// then the canvas does not hold the recording's last picture and the history stays.
void MainWindow::takeOfferedRecording() {
  if (!offered_) return;
  const std::unique_ptr<History> offered = std::move(offered_);
  const TiledImage last = offered->at(offered->steps()).canvas;
  const Canvas& canvas = form_.canvas();
  const std::uint32_t back = toRGB32(canvas.BackColor());
  if (canvas.width() < last.width() || canvas.height() < last.height()) return;
  for (int y = 0; y < last.height(); ++y)
    for (int x = 0; x < last.width(); ++x)
      if (canvas.pixel(x, y) != last.pixel(x, y, back)) return;
  history_.adopt(std::move(*offered));
  form_.keepJournal(history_);  // a new journal, from the canvas the open gave
}

// Saved through the dialogs of the platform, like a picture; a stroke under way
// is not interrupted, as Save does not interrupt it.
void MainWindow::saveRecording() {
  if (form_.state().blnDRAW || form_.state().blnERASE) return;
  SaveFileRequest request{{{"Mirvaneの記録(*.mirvane)", "*.MIRVANE"}}, 1, recordingFolder_.toStdString()};
  if (request.initialDir.empty()) request.initialDir = platform_->picturesPath();
  const auto choice = platform_->GetSaveFileName(request);
  if (!choice) return;
  const QString path = recordingName(QString::fromStdString(choice->path));
  recordingFolder_ = path;
  if (!::saveRecording(path, history_))
    platform_->MsgBox("ファイルを保存できません", kStyleOkWarning, "Mirvane");
}

void MainWindow::tick() {
  form_.tmrCALL_Timer();
  canvas_->showChanges();
}

// A tick does something only while the pen draws and the chase runs, so the
// timer runs only then; the core keeps its timer's enabled state as it always
// has. A timer that already runs is left alone, keeping its phase: restarting it
// at every button release would hold the pen still under quick clicks.
void MainWindow::syncTimer() {
  const bool wanted = form_.tmrCALL().Enabled && form_.state().blnDRAW;
  if (wanted && !timer_.isActive())
    timer_.start();
  else if (!wanted && timer_.isActive())
    timer_.stop();
}

// Closing by the close box, File > Exit or the end of the desktop session asks the
// core first; it cancels when a changed canvas is to be kept.
void MainWindow::closeEvent(QCloseEvent* event) {
  int cancel = 0;
  form_.Form_QueryUnload(cancel);
  if (cancel != 0) event->ignore();
}

// A drop is always a copy, whatever the source proposes: a source that carries out
// a move would delete the user's file once the picture is open here. A source that
// offers nothing but a move is refused.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!(event->possibleActions() & Qt::CopyAction) || !offersPicture(*event->mimeData())) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// The data is read while the drop lasts; the picture opens after it has ended, so
// that a failure message does not hold up the program the drag came from.
void MainWindow::dropEvent(QDropEvent* event) {
  SharedPicture dropped = sharedPicture(*event->mimeData(), form_.canvas().BackColor(), canvasSize());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  QMetaObject::invokeMethod(
      this,
      [this, dropped = std::move(dropped)] {
        form_.Form_Drop(dropped);
        takeOfferedRecording();
        canvas_->showChanges();
      },
      Qt::QueuedConnection);
}

// The desktop session is ending: a changed canvas is asked about as at any close,
// and No keeps the session from ending.
void MainWindow::endOfSession(QSessionManager& manager) {
  if (!manager.allowsInteraction()) return;
  int cancel = 0;
  form_.Form_QueryUnload(cancel);
  manager.release();
  if (cancel != 0) manager.cancel();
}

// ---- What the platform asks of the window -------------------------------------------

// setInterval restarts a running timer, so it is called only for a new interval.
void MainWindow::setTimer(bool, int intervalMs) {
  if (timer_.interval() != intervalMs) timer_.setInterval(intervalMs);
  syncTimer();
}

void MainWindow::setChecked(MenuItem item, bool checked) { checkItems_.at(item)->setChecked(checked); }

// The outer size, frame included as far as the window manager has told it.
SizeF MainWindow::windowSize() {
  const QSize s = frameGeometry().size();
  placedFrame_ = s - size();
  return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

// The position is that of the outer frame.
void MainWindow::moveWindow(float left, float top) {
  placed_ = {left, top};
  move(qRound(left), qRound(top));
}

// Before the window is first shown, the window manager has not framed it yet, so
// the outer size given out for placing it was that of the client area alone.
// Once the frame is known, the position asked for is corrected by half of what
// the frame added, which is where the same request with the true outer size
// would have put it. Only the position asked for is corrected, once.
void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (placedFrame_.width() < 0) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame == placedFrame_) return;
  const QSizeF grown = QSizeF(frame - placedFrame_) / 2;
  placedFrame_ = QSize(-1, -1);
  QPoint at(qRound(placed_.x() - grown.width()), qRound(placed_.y() - grown.height()));
  // On X11, Qt 6.4 moves a framed window by asking for its client's position,
  // which window managers take as the frame's (seen with openbox and twm): the
  // offset of the client inside the frame is taken off once more.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) at -= geometry().topLeft() - frameGeometry().topLeft();
  move(at);
}
