// For start-up measurements: with MIRVANE_QUIT_AFTER_FIRST_PAINT set in the
// environment, the program ends as soon as its window has painted once, at once
// and without tearing anything down, so that what is counted ends there.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

class QuitAfterFirstPaint : public QObject {
 public:
  static void installIfAsked(QWidget* widget) {
    if (qEnvironmentVariableIsSet("MIRVANE_QUIT_AFTER_FIRST_PAINT")) widget->installEventFilter(new QuitAfterFirstPaint(widget));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Queued, so the paint in progress completes and reaches the screen first.
      QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
    }
    return false;
  }

 private:
  explicit QuitAfterFirstPaint(QObject* parent) : QObject(parent) {}
};
