// Whether the program has a window system to show its window on.
#include "startup/display.h"

#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

bool isSet(const char* name) { return !qEnvironmentVariableIsEmpty(name); }

// What a platform plugin needs before it can connect. Plugins that draw into
// memory or straight onto the hardware (offscreen, eglfs, linuxfb, vnc) need no
// display and are assumed to work; if one does not, the guard below catches it.
bool mayConnect(const QString& platform) {
  const QString name = platform.section(':', 0, 0);  // "xcb:arguments"
  if (name == QLatin1String("xcb")) return isSet("DISPLAY");
  if (name.startsWith(QLatin1String("wayland"))) {
    // With no WAYLAND_DISPLAY the client library tries "wayland-0" in the runtime folder.
    return isSet("WAYLAND_DISPLAY") || isSet("WAYLAND_SOCKET") ||
           (isSet("XDG_RUNTIME_DIR") && QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/wayland-0"));
  }
  return true;
}

std::function<void()> beforeExit;
QtMessageHandler qtHandler = nullptr;

void endWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) return qtHandler(type, context, message);
  // Qt's own lines before this one name the display it tried.
  std::fputs("mirvane: cannot connect to the display; no window can be shown\n", stderr);
  if (beforeExit) beforeExit();
  std::_Exit(1);  // Qt is half set up: no destructors
}

}  // namespace

QString missingDisplay() {
  // Without QT_QPA_PLATFORM, Qt picks X11 or Wayland by the session; either will do.
  QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(';', Qt::SkipEmptyParts);
  if (platforms.isEmpty()) platforms = {QStringLiteral("xcb"), QStringLiteral("wayland")};
  for (const QString& platform : platforms)
    if (mayConnect(platform)) return {};
  return QStringLiteral("mirvane: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

DisplayConnectionGuard::DisplayConnectionGuard(std::function<void()> onExit) {
  beforeExit = std::move(onExit);
  qtHandler = qInstallMessageHandler(endWithoutDisplay);
}

DisplayConnectionGuard::~DisplayConnectionGuard() {
  qInstallMessageHandler(qtHandler);
  beforeExit = nullptr;
}
