// Mirvane: one copy per user session, then the drawing window.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTranslator>

#include "canvaswidget.h"
#include "dialogs.h"
#include "firstpaint.h"
#include "fonts.h"
#include "mainwindow.h"

int main(int argc, char* argv[]) {
  // Whole scale factors, so that every canvas pixel covers whole device pixels.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mirvane"));

  // A second copy ends at once, silently. A lock left by a copy that crashed is
  // taken over, since its process is gone; one that cannot be made at all (an
  // unwritable folder) does not keep the program from running.
  QLockFile lock(QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath("mirvane.lock"));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError) return 0;

  // The program speaks Japanese whatever the system's language, and so do the
  // buttons and texts that Qt's own dialogs bring.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  // The window's own start-up sets this font too; setting it before any widget
  // exists measures and draws the menus once, in their final font, not twice.
  QApplication::setFont(uiFont());
  QtDialogs dialogs;
  MainWindow window(dialogs);
  QuitAfterFirstPaint::installIfAsked(window.canvasWidget());
  window.show();
  return QApplication::exec();
}
