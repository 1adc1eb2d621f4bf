// Mirvane: one copy per user session, then the drawing window.
#include <QApplication>
#include <cstdio>

#include "dialogs/dialogs.h"
#include "platform/qtplatform.h"
#include "startup/commandline.h"
#include "startup/deferredopen.h"
#include "startup/display.h"
#include "startup/handover.h"
#include "startup/language.h"
#include "startup/singleinstance.h"
#include "window/canvaswidget.h"
#include "window/fonts.h"
#include "window/mainwindow.h"

#include "firstpaint.h"  // from bench/: a measuring aid, idle unless asked for

int main(int argc, char* argv[]) {
  useJapaneseLocale();
  QCoreApplication::setApplicationName(QStringLiteral("mirvane"));  // also names the lock's holder

  // 1. The command line, before anything touches the window system.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine command = readCommandLine(arguments);
  if (command.exitStatus) return *command.exitStatus;

  // 2. A second copy ends at once, after asking the running one to come to the
  // front and open the file named; it needs no display for that, and ends with
  // success even when the running copy does not answer.
  SingleInstance instance;
  if (instance.role() == SingleInstance::Role::Later) {
    int noArguments = 1;
    QCoreApplication app(noArguments, argv);
    handOver(instance.socketPath(), command.file, std::chrono::seconds(1));
    return 0;
  }

  // 3. The window system: said in a line of ours when there is none, not by Qt's abort.
  if (const QString missing = missingDisplay(); !missing.isEmpty()) {
    std::fprintf(stderr, "%s\n", missing.toLocal8Bit().constData());
    return 1;
  }
  // Whole scale factors, so that every canvas pixel covers whole device pixels.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // Qt sees no arguments: the command line is the program's own, and a file named
  // like one of Qt's options stays a file.
  int qtArguments = 1;
  std::optional<DisplayConnectionGuard> guard(std::in_place, [&instance] { instance.release(); });
  QApplication app(qtArguments, argv);
  guard.reset();
  installJapaneseTranslations();

  // 4. The window, then what the command line or a later start asks of it.
  // The window's own start-up sets this font too; setting it before any widget
  // exists measures and draws the menus once, in their final font, not twice.
  QApplication::setFont(uiFont());
  QtDialogs dialogs;
  MainWindow window(QtPlatform::maker(dialogs));
  QuitAfterFirstPaint::installIfAsked(window.canvasWidget());
  DeferredOpen deferred(window);
  HandOverServer server;
  if (instance.role() == SingleInstance::Role::First) server.listen(instance.socketPath());
  QObject::connect(&server, &HandOverServer::requested, &window, [&](const QString& file) {
    window.bringToFront();
    if (!file.isEmpty()) deferred.open(file);
  });
  window.show();
  if (!command.file.isEmpty()) deferred.open(command.file);
  return QApplication::exec();
}
