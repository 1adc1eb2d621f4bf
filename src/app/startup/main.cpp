// Mirvane: one copy per user session, then the drawing window.
#include <QApplication>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

#include "dialogs/dialogs.h"
#include "journal/filesink.h"
#include "journal/recovery.h"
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

namespace {

// Every connection that the hand-over serves takes a descriptor: the soft limit
// goes up to what the system allows, so that a flood runs into the server's own
// cap long before it runs into the limit.
void raiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void say(const QString& line) { std::fprintf(stderr, "mirvane: %s\n", line.toLocal8Bit().constData()); }

// Runs an action once, from the event loop, after the widget's first paint: work
// the user does not see waits until the window is on screen.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(this, action_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

int main(int argc, char* argv[]) {
  useJapaneseLocale();
  QCoreApplication::setApplicationName(QStringLiteral("mirvane"));
  QGuiApplication::setDesktopFileName(QStringLiteral(MIRVANE_APP_ID));

  // 1. The command line, before anything touches the window system.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine command = readCommandLine(arguments);
  if (command.exitStatus) return *command.exitStatus;

  // 2. A second copy ends at once, after asking the running one to come to the
  // front and open the file named; it needs no display for that, and ends with
  // success even when the running copy does not answer, saying why on standard
  // error. If the running copy ends meanwhile, this one takes its place.
  SingleInstance instance;
  if (instance.role() == SingleInstance::Role::Refused) return 1;  // it has said why
  if (instance.role() == SingleInstance::Role::Later) {
    const QString failure = instance.handOver(command.file, kListenerWait);
    if (!failure.isEmpty())
      say(command.file.isEmpty() ? QStringLiteral("the running copy was not brought to the front: %1").arg(failure)
                                 : QStringLiteral("%1 was not opened: %2").arg(command.file, failure));
    if (instance.role() == SingleInstance::Role::Later) return 0;
  }
  raiseFileLimit();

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
  // Reachable by later starts as early as possible: one that comes while this
  // window is still being made waits for it in the socket's queue.
  HandOverServer server;
  if (const QString failure = server.listen(instance.socketPath()); !failure.isEmpty())
    say(QStringLiteral("later starts cannot reach this copy: %1").arg(failure));
  installJapaneseTranslations();

  // 4. The window, then what the command line or a later start asks of it.
  // The window's own start-up sets this font too; setting it before any widget
  // exists measures and draws the menus once, in their final font, not twice.
  QApplication::setFont(uiFont());
  QtDialogs dialogs;
  MainWindow window(QtPlatform::maker(dialogs));
  QuitAfterFirstPaint::installIfAsked(window.canvasWidget());
  DeferredOpen deferred(window);
  QObject::connect(&server, &HandOverServer::requested, &window, [&](const QString& file) {
    window.bringToFront();
    if (!file.isEmpty()) deferred.open(file);
  });
  window.show();
  // Once the window is on screen: a drawing that an earlier run left unsaved is
  // offered back, then this run's journal starts, from whatever the window holds
  // by then; a picture named here opens after the question.
  FileSink journal;
  new AfterFirstPaint(window.canvasWidget(), [&] {
    recoverAndKeepJournal(window.form(), journal, window.history());
    window.canvasWidget()->showChanges();  // a drawing given back is shown at once
    if (!command.file.isEmpty()) deferred.open(command.file);
  });
  return QApplication::exec();
}
