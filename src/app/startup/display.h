// Whether the program has a window system to show its window on.
#pragma once

#include <QString>
#include <functional>

// Why no window can be shown, judged from the environment as Qt would choose its
// platform (QT_QPA_PLATFORM, else X11 or Wayland); empty when the platform may
// connect. Cheap: it connects to nothing.
QString missingDisplay();

// While it lives (around the construction of the application object), Qt's
// failure to connect to the window system, fatal in Qt, ends the program instead
// with one line of ours and exit status 1, after running beforeExit.
class DisplayConnectionGuard {
 public:
  explicit DisplayConnectionGuard(std::function<void()> beforeExit);
  ~DisplayConnectionGuard();
  DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
  DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;
};
