// The main window: its menus, its timer, the canvas, and what is dropped on it.
#include "window/mainwindow.h"

#include <malloc.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QScreen>
#include <QSessionManager>
#include <algorithm>
#include <optional>

#include "animation.h"
#include "pictures/bitmaps.h"
#include "pictures/rawimage.h"
#include "pictures/sharedpicture.h"
#include "pictures/recordings.h"
#include "window/canvaswidget.h"
#include "window/historywindow.h"
#include "window/fonts.h"

namespace {

// The largest client area, a square of the canvas's budget. A larger window would
// show only back colour past what the canvas can hold, while its backing store
// alone took more memory than the canvas may (4 GiB at 32767 pixels square).
constexpr int kMaxClientSide = 8192;
static_assert(std::int64_t{kMaxClientSide} * kMaxClientSide == Canvas::kMaxPixels);

// Straight from the program's resources into tiles, which the canvas and the
// first snapshot then share: the start picture is held once.
TiledImage startPicture() {
  return opaqueTiles(rawImage(QStringLiteral(":/start.raw")), toRGB32(Canvas::kWhite));
}

}  // namespace

MainWindow::MainWindow(const PlatformMaker& makePlatform, QWidget* parent)
    : QMainWindow(parent),
      platform_(makePlatform(*this)),
      tickTimer_([this] { tick(); }, this),
      form_(*platform_, startPicture()),
      canvas_(std::make_unique<CanvasWidget>(form_, this)) {
  // The program's one font, for menus and dialogs alike: the application's, which
  // drops the fonts a platform theme gives single classes of widget (menus,
  // message boxes, lists) that a menu made afterwards would take, and the
  // window's own, so that the menu bar, and so the client area below it, is
  // sized in the font it will show.
  QApplication::setFont(uiFont());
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
  // F10 opens the first menu, as it does in the desktop's other programs.
  auto* menuKey = new QAction(this);
  menuKey->setShortcut(Qt::Key_F10);
  menuKey->setShortcutContext(Qt::WindowShortcut);
  addAction(menuKey);
  connect(menuKey, &QAction::triggered, this, [this] { menuBar()->setActiveAction(menuBar()->actions().constFirst()); });
  connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::endOfSession);
  connect(canvas_.get(), &CanvasWidget::forwarded, this, &MainWindow::takePendingDrop);
  // The event loop ends after a close or an agreed end of the session: a clean end.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!leaveJournal_) form_.endJournal();
  });

  // The client area below the menu bar is as large as the start picture.
  const int menuHeight = menuBar()->sizeHint().height();
  resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight + menuHeight);
  setMaximumSize(kMaxClientSide, kMaxClientSide + menuHeight);
  form_.Form_Load();
  // Its checkpoint waits for the first call, so that none is taken before the
  // first paint; the program's start replaces this journal before any, after
  // offering back a drawing that an earlier run left.
  form_.keepJournal(history_, Journal::kRotateBytes, Journal::Start::atFirstCall);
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
  QAction* animate = menu->addAction(QStringLiteral("ｱﾆﾒｰｼｮﾝを書き出す(&M)..."));
  animate->setObjectName("mnuFILEANIMATION");
  connect(animate, &QAction::triggered, this, &MainWindow::exportAnimation);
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
  QAction* history = menu->addAction(QStringLiteral("履歴(&H)..."));
  history->setObjectName("mnuEDITHISTORY");
  connect(history, &QAction::triggered, this, &MainWindow::showHistory);
}

void MainWindow::createBrushMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("ﾌﾞﾗｼ(&B)"));
  menu->setObjectName("mnuLINE");
  addCommand(menu, "mnuLINECOL", QStringLiteral("ﾌﾞﾗｼの色(&C)...."), &frmMAIN::mnuLINECOL_Click);
  menu->addSeparator()->setObjectName("mnuLINEsp");
  // One brush of the four is chosen: an exclusive group, which is also how a
  // screen reader tells which.
  auto* brushes = new QActionGroup(menu);
  brushes->setExclusive(true);
  brushes->addAction(addCheckItem(menu, MenuItem::mnuLINEa, "mnuLINEa", QStringLiteral("1ﾄﾞｯﾄ"), &frmMAIN::mnuLINEa_Click));
  brushes->addAction(addCheckItem(menu, MenuItem::mnuLINEb, "mnuLINEb", QStringLiteral("横広"), &frmMAIN::mnuLINEb_Click));
  brushes->addAction(addCheckItem(menu, MenuItem::mnuLINEC, "mnuLINEC", QStringLiteral("縦広"), &frmMAIN::mnuLINEc_Click));
  brushes->addAction(addCheckItem(menu, MenuItem::mnuLINEd, "mnuLINEd", QStringLiteral("混合"), &frmMAIN::mnuLINEd_Click));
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
    afterCommand();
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
  afterCommand();
}

// A command on the whole canvas (open, paste, save, copy, clear, undo) frees
// memory all over the heap: the tiles of the canvas it replaced, the decoder's
// and encoder's buffers. The tiles are small blocks that no fixed mmap threshold
// could send back to the system on their own, and glibc returns only the top of
// the heap by itself, so the heap is trimmed after each command, which gives back
// every free page wherever it lies. The commands are a person's clicks, so its
// cost (a walk over the free blocks) is never paid in a stroke.
void MainWindow::afterCommand() {
  takeOfferedRecording();
  canvas_->showChanges();
  malloc_trim(0);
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
  if (!form_.canvas().shows(offered->at(offered->steps()).canvas)) return;
  history_.adopt(std::move(*offered));
  form_.keepJournal(history_);  // a new journal, from the canvas the open gave
}

// Saved through the dialogs of the platform, like a picture; a stroke under way
// is not interrupted, as Save does not interrupt it.
void MainWindow::saveRecording() {
  if (form_.state().blnDRAW || form_.state().blnERASE) return;
  SaveFileRequest request{{recordingFilter()}, 1, recordingFolder_.toStdString()};
  if (request.initialDir.empty()) request.initialDir = platform_->picturesPath();
  const auto choice = platform_->GetSaveFileName(request);
  if (!choice) return;
  const QString path = QString::fromStdString(recordingName(choice->path));
  recordingFolder_ = path;
  form_.startJournal();
  if (!::saveRecording(path, history_))
    platform_->MsgBox("ファイルを保存できません", kStyleOkWarning, "Mirvane");
}

// The speed is chosen with the file's type, in the one dialog. The making is
// played from a copy of the history, so that nothing that arrives while the
// progress dialog lets events through can change it under the export.
void MainWindow::exportAnimation() {
  if (form_.state().blnDRAW || form_.state().blnERASE) return;
  static constexpr int kSpeeds[] = {1, 4, 16};
  SaveFileRequest request{{}, 1, animationFolder_.toStdString()};
  for (const int speed : kSpeeds)
    request.filters.push_back({"アニメーションPNG " + std::to_string(speed) + "×(*.png)", {"png"}});
  if (request.initialDir.empty()) request.initialDir = platform_->picturesPath();
  const auto choice = platform_->GetSaveFileName(request);
  if (!choice) return;
  QString path = QString::fromStdString(choice->path);
  if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) path += QLatin1String(".png");
  animationFolder_ = path;
  const int speed = kSpeeds[std::clamp(choice->filterIndex, 1, 3) - 1];

  QProgressDialog progress(QStringLiteral("アニメーションを書き出しています..."), QStringLiteral("キャンセル"), 0, 0, this);
  progress.setWindowTitle(QStringLiteral("Mirvane"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    form_.startJournal();
    History making;
    making.copy(history_);
    bytes = animation::write(making, speed, [&](std::size_t done, std::size_t total) {
      progress.setMaximum(static_cast<int>(total));
      progress.setValue(static_cast<int>(done));
      return !progress.wasCanceled();
    });
    if (!bytes) return;  // cancelled: nothing is written
  } catch (const journal::Damaged&) {
  } catch (const std::bad_alloc&) {
  }
  if (!bytes || !saveWhole(path, *bytes)) platform_->MsgBox("ファイルを保存できません", kStyleOkWarning, "Mirvane");
}

// Not while a stroke is drawn: the pen goes on, and looking back waits.
void MainWindow::showHistory() {
  if (form_.state().blnDRAW || form_.state().blnERASE) return;
  form_.startJournal();
  if (!historyWindow_) {
    historyWindow_ = new HistoryWindow(history_, this);
    connect(historyWindow_, &HistoryWindow::momentChosen, this, [this](std::size_t step, bool now) {
      canvas_->showMoment(now ? std::nullopt : std::optional<TiledImage>(history_.at(step).canvas));
    });
    connect(historyWindow_, &HistoryWindow::drawFromHere, this, &MainWindow::drawFromMoment);
    connect(historyWindow_, &HistoryWindow::closed, this, [this] { canvas_->showMoment(std::nullopt); });
    connect(canvas_.get(), &CanvasWidget::forwarded, historyWindow_, [this] {
      if (historyWindow_->isVisible()) historyWindow_->refresh();
    });
  }
  historyWindow_->refresh();
  canvas_->showMoment(std::nullopt);
  // Its frame is not known before it is first shown: the main window's stands in.
  const QSize outer = historyWindow_->size() + (frameGeometry().size() - size());
  historyWindow_->move(besideWindow(frameGeometry(), outer, screen()->availableGeometry()));
  historyWindow_->show();
  historyWindow_->raise();
  historyWindow_->activateWindow();
}

// The moment becomes the canvas as a picture opened does: one change, which
// Ctrl+Z takes back.
void MainWindow::drawFromMoment(std::size_t step) {
  if (step >= history_.steps()) return;  // now is the canvas already
  canvas_->showMoment(std::nullopt);
  form_.openPictureData(history_.at(step).canvas);
  afterCommand();
  historyWindow_->refresh();
}

void MainWindow::tick() {
  form_.tmrCALL_Timer();
  canvas_->showChanges();
}

// Closing by the close box, File > Exit or the end of the desktop session asks the
// core first; it cancels when a changed canvas is to be kept. A close that goes
// ahead is a clean end: the journal is not needed any more.
void MainWindow::closeEvent(QCloseEvent* event) {
  int cancel = 0;
  form_.Form_QueryUnload(cancel);
  if (cancel != 0)
    event->ignore();
  else
    form_.endJournal();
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
// that a failure message does not hold up the program the drag came from, and
// not before a stroke under way has ended, so that the pen does not go on
// drawing over it.
void MainWindow::dropEvent(QDropEvent* event) {
  pendingDrop_ = sharedPicture(*event->mimeData(), form_.canvas().BackColor(), canvasSize());
  event->setDropAction(Qt::CopyAction);
  event->accept();
  QMetaObject::invokeMethod(this, &MainWindow::takePendingDrop, Qt::QueuedConnection);
}

void MainWindow::takePendingDrop() {
  if (!pendingDrop_ || form_.strokeHeld()) return;
  const SharedPicture dropped = *std::exchange(pendingDrop_, std::nullopt);
  form_.Form_Drop(dropped);
  afterCommand();
}

// The desktop session is ending: a changed canvas is asked about as at any close,
// and No keeps the session from ending. A session that ends without letting us
// ask leaves the journal of a drawing that would be lost, and the next start
// offers the drawing back.
void MainWindow::endOfSession(QSessionManager& manager) {
  if (!manager.allowsInteraction()) {
    leaveJournal_ = form_.wouldLoseDrawing();
    return;
  }
  int cancel = 0;
  form_.Form_QueryUnload(cancel);
  manager.release();
  if (cancel != 0) manager.cancel();
}

// ---- What the platform asks of the window -------------------------------------------

void MainWindow::setTicking(bool ticking, int intervalMs) {
  tickTimer_.set(std::chrono::milliseconds(intervalMs), ticking);
}

void MainWindow::setChecked(MenuItem item, bool checked) { checkItems_.at(item)->setChecked(checked); }

SizeF MainWindow::windowSize() const {
  const QSize s = frameGeometry().size();
  return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

// Asked before the window is first shown, the position was worked out from the
// outer size known then, before the window manager framed the window; moveEvent
// corrects it once the frame is known.
void MainWindow::moveWindow(float left, float top) {
  if (!isVisible()) placing_ = Placement{{left, top}, frameGeometry().size() - size()};
  placeFrame(QPointF(left, top).toPoint());
}

// Once the window manager has framed the window, a position asked for before is
// corrected by half of what the frame added: the same request with the true outer
// size would have given that. It is corrected once, and the frame kept on screen.
void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (!placing_) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame == placing_->frame) return;
  const QSizeF grown = QSizeF(frame - placing_->frame) / 2;
  const QPointF topLeft = placing_->topLeft - QPointF(grown.width(), grown.height());
  placing_.reset();
  placeFrame(topLeft.toPoint());
}

// On a small screen, or at a large scale, the designed window may be larger than
// the screen: its title bar and menus must stay within reach, so it shrinks.
void MainWindow::placeFrame(QPoint topLeft) {
  const QRect area = screen()->availableGeometry();
  const QSize frame = frameGeometry().size() - size();
  const QSize outer = frameGeometry().size().boundedTo(area.size());
  if (outer != frameGeometry().size()) resize(outer - frame);
  move(std::clamp(topLeft.x(), area.left(), area.left() + area.width() - outer.width()),
       std::clamp(topLeft.y(), area.top(), area.top() + area.height() - outer.height()));
}
