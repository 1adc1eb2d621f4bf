// The main window: menus, timer and the platform operations of the drawing window.
#include "window/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMenuBar>
#include <QMimeData>
#include <QSaveFile>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>

#include "dialogs/dialogs.h"
#include "pictures/bitmaps.h"
#include "pictures/pictureloader.h"
#include "pictures/rawimage.h"
#include "pictures/sharedpicture.h"
#include "window/canvaswidget.h"
#include "window/fonts.h"
#include "window/links.h"

namespace {

Bitmap startPicture() { return toBitmap(rawImage(QStringLiteral(":/start.raw"))); }

QColor fromBgr(std::int32_t bgr) { return QColor::fromRgb(toRGB32(bgr)); }
std::int32_t toBgr(const QColor& c) { return toBGR(c.rgb()); }

// A filter row for the file dialog. Its patterns follow in a trailing "(...)" that
// the dialog matches in any letter case but does not show. "*.*" means every file,
// also one without a dot.
QString filterRow(const FileFilter& f) {
  const QString pattern = QString::fromStdString(f.pattern).toLower().replace(';', ' ');
  return QString::fromStdString(f.description) + " (" + (pattern == "*.*" ? "*" : pattern) + ")";
}

QStringList filterRows(const OpenFileRequest& request) {
  QStringList rows;
  for (const FileFilter& f : request.filters) rows << filterRow(f);
  return rows;
}

// The start may name the last file itself; the dialog starts in its folder.
QString startFolder(const OpenFileRequest& request) {
  const QFileInfo start(QString::fromStdString(request.initialDir));
  return start.isDir() ? start.absoluteFilePath() : start.absolutePath();
}

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      timer_(this),
      form_(*this, startPicture()),
      canvas_(new CanvasWidget(form_, this)) {
  // The window's own font, which its menus inherit: set before they exist, it
  // sizes the menu bar, and so the client area below it, in the font it will
  // show, whatever fonts the application or its platform theme had set.
  QWidget::setFont(uiFont());
  setWindowTitle(QStringLiteral("Mirvane"));
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(rawImage(QStringLiteral(":/icon-32.raw"))));
  icon.addPixmap(QPixmap::fromImage(rawImage(QStringLiteral(":/icon-16.raw"))));
  QApplication::setWindowIcon(icon);  // every window of the program shows it
  setCentralWidget(canvas_);
  setAcceptDrops(true);
  createFileMenu();
  createEditMenu();
  createBrushMenu();
  createHelpMenu();
  timer_.setObjectName("tmrCALL");
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &MainWindow::tick);
  connect(canvas_, &CanvasWidget::forwarded, this, &MainWindow::syncTimer);
  connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::endOfSession);

  // The client area below the menu bar is as large as the start picture.
  resize(frmMAIN::kDesignWidth, frmMAIN::kDesignHeight + menuBar()->sizeHint().height());
  form_.Form_Load();
  canvas_->setFocus();
}

// The canvas widget forwards to the window's behaviour, a member that is gone
// before QWidget would delete its children; the widget goes first.
MainWindow::~MainWindow() { delete canvas_; }

void MainWindow::createFileMenu() {
  QMenu* menu = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  menu->setObjectName("mnuFILE");
  addCommand(menu, "mnuFILEOPEN", QStringLiteral("開く(&O)..."), &frmMAIN::mnuFILEOPEN_Click);
  addCommand(menu, "mnuFILESAVE", QStringLiteral("名前を付けて保存(&A)..."), &frmMAIN::mnuFILESAVE_Click,
             QKeySequence("Ctrl+S"));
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

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (offersPicture(*event->mimeData())) event->acceptProposedAction();
}

// The data is read while the drop lasts; the picture opens after it has ended, so
// that a failure message does not hold up the program the drag came from.
void MainWindow::dropEvent(QDropEvent* event) {
  SharedPicture dropped = sharedPicture(*event->mimeData(), form_.canvas().BackColor(), canvasSize());
  event->acceptProposedAction();
  QMetaObject::invokeMethod(
      this,
      [this, dropped = std::move(dropped)] {
        form_.Form_Drop(dropped);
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

// ---- Platform ---------------------------------------------------------------------

void MainWindow::setCaption(const std::string& text) {
  setWindowTitle(QString::fromStdString(text));
  // Where the toolkit draws the title bar itself (Qt's own decorations on Wayland),
  // the new title reaches the screen only with the window's next frame, and while
  // nothing else repaints there is none. One repainted pixel makes that frame.
  update(QRect(0, 0, 1, 1));
}

// setInterval restarts a running timer, so it is called only for a new interval.
void MainWindow::setTimer(bool, int intervalMs) {
  if (timer_.interval() != intervalMs) timer_.setInterval(intervalMs);
  syncTimer();
}

void MainWindow::setChecked(MenuItem item, bool checked) { checkItems_.at(item)->setChecked(checked); }

void MainWindow::setFont(const std::string& family, int points) {
  QApplication::setFont(uiFont(QString::fromStdString(family), points));
}

// The hourglass belongs to this window only: a message box shown while it works
// keeps the ordinary pointer.
void MainWindow::setBusy(bool busy) {
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void MainWindow::setInputEnabled(bool enabled) { setEnabled(enabled); }

// The outer size, frame included as far as the window manager has told it.
SizeF MainWindow::windowSize() {
  const QSize s = frameGeometry().size();
  placedFrame_ = s - size();
  return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

SizeF MainWindow::screenSize() {
  const QSize s = screen()->geometry().size();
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

std::string MainWindow::appPath() { return QCoreApplication::applicationDirPath().toStdString(); }

std::string MainWindow::picturesPath() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return (QFileInfo(pictures).isDir() ? pictures : QDir::homePath()).toStdString();
}

bool MainWindow::holdsFiles(const std::string& folder, const std::string& patterns) {
  const QStringList names = QString::fromStdString(patterns).split(';');
  return !QDir(QString::fromStdString(folder)).entryList(names, QDir::Files).isEmpty();  // any letter case
}

bool MainWindow::canRead(const std::string& format) {
  return QImageReader::supportedImageFormats().contains(QByteArray::fromStdString(format));
}

void MainWindow::unload() { close(); }

int MainWindow::MsgBox(const std::string& prompt, int style, const std::string& title) {
  const QString text = QString::fromStdString(prompt), caption = QString::fromStdString(title);
  if (style == kStyleYesNoQuestion)
    return dialogs_.ask(this, caption, text) == Dialogs::Answer::Yes ? kAnswerYes : kAnswerNo;
  dialogs_.warn(this, caption, text);
  return kAnswerOk;
}

std::optional<std::string> MainWindow::GetOpenFileName(const OpenFileRequest& request) {
  const auto file =
      dialogs_.openFile(this, startFolder(request), filterRows(request), std::max(request.filterIndex, 1) - 1);
  if (!file) return std::nullopt;
  return file->toStdString();
}

std::optional<Bitmap> MainWindow::LoadPicture(const std::string& path) {
  return loadPictureFile(QString::fromStdString(path), form_.canvas().BackColor(), canvasSize());
}

std::optional<SaveFileChoice> MainWindow::GetSaveFileName(const SaveFileRequest& request) {
  const auto chosen =
      dialogs_.saveFile(this, startFolder(request), filterRows(request), std::max(request.filterIndex, 1) - 1);
  if (!chosen) return std::nullopt;
  return SaveFileChoice{chosen->path.toStdString(), chosen->filter + 1};
}

// The new file is written beside the old one and takes its place only once it is
// complete, so a failure half-way leaves the old file as it was.
bool MainWindow::SavePicture(const std::string& path, PictureFormat format, const Bitmap& picture) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, format == PictureFormat::Png ? "png" : format == PictureFormat::Bmp ? "bmp" : "jpeg");
  writer.setQuality(format == PictureFormat::Jpeg ? 90 : -1);
  if (!writer.write(wrapBitmap(picture))) return false;  // QSaveFile leaves the old file
  return file.commit();
}

// The clipboard takes over the copy of the canvas, without copying it once more,
// and lets it go when something else is copied.
void MainWindow::setClipboardPicture(Bitmap picture) {
  auto* kept = new Bitmap(std::move(picture));
  const QImage image(reinterpret_cast<const uchar*>(kept->pixels.data()), kept->width, kept->height,
                     static_cast<qsizetype>(kept->width) * 4, QImage::Format_RGB32,
                     [](void* bitmap) { delete static_cast<Bitmap*>(bitmap); }, kept);
  QApplication::clipboard()->setImage(image);
}

SharedPicture MainWindow::clipboardPicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data ? sharedPicture(*data, form_.canvas().BackColor(), canvasSize()) : SharedPicture{};
}

void MainWindow::ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) {
  std::array<QColor, 16> custom;
  for (std::size_t i = 0; i < custom.size(); ++i) custom[i] = fromBgr(customColours[i]);
  const auto chosen = dialogs_.chooseColour(this, fromBgr(cc.rgbResult), custom);
  for (std::size_t i = 0; i < custom.size(); ++i) customColours[i] = toBgr(custom[i]);
  if (chosen) cc.rgbResult = toBgr(*chosen);
}

void MainWindow::showAbout() {
  dialogs_.about(this, [this](Link link) { openLink(link); });
}

void MainWindow::openLink(Link link) { QDesktopServices::openUrl(linkAddress(link)); }
