// The core's requests carried out with Qt. What concerns the window's own state
// (its timer, menus and placement) is the window's; the rest is done here.
#include "platform/qtplatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>

#include "dialogs/dialogs.h"
#include "pictures/clipboardpicture.h"
#include "pictures/pictureloader.h"
#include "pictures/picturewriter.h"
#include "pictures/sharedpicture.h"
#include "pictures/recordings.h"
#include "pictures/safefile.h"
#include "window/fonts.h"
#include "window/links.h"

namespace {

QColor fromBgr(std::int32_t bgr) { return QColor::fromRgb(toRGB32(bgr)); }
std::int32_t toBgr(const QColor& c) { return toBGR(c.rgb()); }

// A filter row for the file dialog. Its patterns follow in a trailing "(...)" that
// the dialog matches in any letter case but does not show; a row without endings
// takes every file, also one without a dot.
QString filterRow(const FileFilter& f) {
  QStringList patterns;
  for (const std::string& ending : f.endings) patterns << "*." + QString::fromStdString(ending);
  return QString::fromStdString(f.description) + " (" + (patterns.isEmpty() ? "*" : patterns.join(' ')) + ")";
}

QStringList filterRows(const OpenFileRequest& request) {
  QStringList rows;
  for (const FileFilter& f : request.filters) rows << filterRow(f);
  return rows;
}

// The ending each row gives a name typed without one.
QStringList firstEndings(const SaveFileRequest& request) {
  QStringList endings;
  for (const FileFilter& f : request.filters)
    endings << (f.endings.empty() ? QString() : QString::fromStdString(f.endings.front()));
  return endings;
}

// The start may name the last file itself; the dialog starts in its folder.
QString startFolder(const OpenFileRequest& request) {
  const QFileInfo start(QString::fromStdString(request.initialDir));
  return start.isDir() ? start.absoluteFilePath() : start.absolutePath();
}

}  // namespace

QtPlatform::QtPlatform(MainWindow& window, Dialogs& dialogs) : window_(window), dialogs_(dialogs) {}

MainWindow::PlatformMaker QtPlatform::maker(Dialogs& dialogs) {
  return [&dialogs](MainWindow& window) { return std::make_unique<QtPlatform>(window, dialogs); };
}

void QtPlatform::setCaption(const std::string& text) {
  window_.setWindowTitle(QString::fromStdString(text));
  // Where the toolkit draws the title bar itself (Qt's own decorations on Wayland),
  // the new title reaches the screen only with the window's next frame, and while
  // nothing else repaints there is none. One repainted pixel makes that frame.
  window_.update(QRect(0, 0, 1, 1));
}

void QtPlatform::setTicking(bool ticking, int intervalMs) { window_.setTicking(ticking, intervalMs); }

void QtPlatform::setChecked(MenuItem item, bool checked) { window_.setChecked(item, checked); }

// The application's font, as the window set it (see its constructor).
void QtPlatform::setFont(const std::string& family, int points) {
  QApplication::setFont(uiFont(QString::fromStdString(family), points));
}

// A command that works holds the window's input too, and over a disabled window
// Qt shows no cursor of the window's own: the hourglass is the application's
// cursor while it works. A message box shown meanwhile keeps the arrow (MsgBox).
void QtPlatform::setBusy(bool busy) {
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

void QtPlatform::setInputEnabled(bool enabled) { window_.setEnabled(enabled); }

SizeF QtPlatform::windowSize() { return window_.windowSize(); }

SizeF QtPlatform::screenSize() {
  const QSize s = window_.screen()->geometry().size();
  return {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

void QtPlatform::moveWindow(float left, float top) { window_.moveWindow(left, top); }

std::string QtPlatform::appPath() { return QCoreApplication::applicationDirPath().toStdString(); }

std::string QtPlatform::picturesPath() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return (QFileInfo(pictures).isDir() ? pictures : QDir::homePath()).toStdString();
}

bool QtPlatform::holdsFiles(const std::string& folder, const std::string& patterns) {
  const QStringList names = QString::fromStdString(patterns).split(';');
  return !QDir(QString::fromStdString(folder)).entryList(names, QDir::Files).isEmpty();  // any letter case
}

bool QtPlatform::canRead(const std::string& format) {
  return QImageReader::supportedImageFormats().contains(QByteArray::fromStdString(format));
}

void QtPlatform::unload() { window_.close(); }

int QtPlatform::MsgBox(const std::string& prompt, int style, const std::string& title) {
  const QString text = QString::fromStdString(prompt), caption = QString::fromStdString(title);
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const auto arrowUntilAnswered = qScopeGuard([busy] {
    if (busy) QGuiApplication::restoreOverrideCursor();
  });
  if (style == kStyleYesNoQuestion || style == kStyleYesNoQuestionYesDefault) {
    const auto byDefault = style == kStyleYesNoQuestion ? Dialogs::Answer::No : Dialogs::Answer::Yes;
    return dialogs_.ask(&window_, caption, text, byDefault) == Dialogs::Answer::Yes ? kAnswerYes : kAnswerNo;
  }
  dialogs_.warn(&window_, caption, text);
  return kAnswerOk;
}

std::optional<std::string> QtPlatform::GetOpenFileName(const OpenFileRequest& request) {
  const auto file =
      dialogs_.openFile(&window_, startFolder(request), filterRows(request), std::max(request.filterIndex, 1) - 1);
  if (!file) return std::nullopt;
  return file->toStdString();
}

// A recording opens as its last picture, a share of its tiles; the window takes
// its history once the picture has become the canvas.
std::optional<TiledImage> QtPlatform::LoadPicture(const std::string& path) {
  const QString file = QString::fromStdString(path);
  if (holdsRecording(file)) {
    std::unique_ptr<History> recording = openRecording(file);
    if (!recording) return std::nullopt;
    TiledImage last = recording->at(recording->steps()).canvas;
    window_.offerRecording(std::move(recording));
    return last;
  }
  return loadPictureFile(QString::fromStdString(path), window_.form().canvas().BackColor(), window_.canvasSize());
}

std::optional<SaveFileChoice> QtPlatform::GetSaveFileName(const SaveFileRequest& request) {
  const auto chosen =
      dialogs_.saveFile(&window_, startFolder(request), filterRows(request), std::max(request.filterIndex, 1) - 1,
                        firstEndings(request));
  if (!chosen) return std::nullopt;
  return SaveFileChoice{chosen->path.toStdString(), chosen->filter + 1};
}

// The rows go to the file straight from the tiles; the old file stays unless the
// new one is complete.
bool QtPlatform::SavePicture(const std::string& path, PictureFormat format, const TiledImage& picture,
                             std::uint32_t back) {
  return saveFileSafely(QString::fromStdString(path),
                        [&](QIODevice& file) { return writePicture(file, format, picture, back); });
}

// The clipboard keeps a share of the tiles and lets it go when something else
// is copied; it encodes the picture only when another program asks.
void QtPlatform::setClipboardPicture(const TiledImage& picture, std::uint32_t back) {
  QApplication::clipboard()->setMimeData(new ClipboardPicture(picture, back));
}

SharedPicture QtPlatform::clipboardPicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data ? sharedPicture(*data, window_.form().canvas().BackColor(), window_.canvasSize()) : SharedPicture{};
}

void QtPlatform::ChooseColor(CHOOSECOLOR& cc, std::array<std::int32_t, 16>& customColours) {
  std::array<QColor, 16> custom;
  for (std::size_t i = 0; i < custom.size(); ++i) custom[i] = fromBgr(customColours[i]);
  const auto chosen = dialogs_.chooseColour(&window_, fromBgr(cc.rgbResult), custom);
  for (std::size_t i = 0; i < custom.size(); ++i) customColours[i] = toBgr(custom[i]);
  if (chosen) cc.rgbResult = toBgr(*chosen);
}

void QtPlatform::showAbout() {
  dialogs_.about(&window_, [this](Link link) { openLink(link); });
}

void QtPlatform::openLink(Link link) { QDesktopServices::openUrl(linkAddress(link)); }
