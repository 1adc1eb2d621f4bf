// Opens a picture named from outside the window once the window is free for it.
#include "startup/deferredopen.h"

#include <QApplication>
#include <QEvent>
#include <utility>

#include "window/canvaswidget.h"
#include "window/mainwindow.h"

DeferredOpen::DeferredOpen(MainWindow& window) : window_(window) {
  window.installEventFilter(this);
  connect(window.canvasWidget(), &CanvasWidget::forwarded, this, &DeferredOpen::openIfFree);  // a stroke may have ended
}

void DeferredOpen::open(const QString& file) {
  file_ = file;
  QMetaObject::invokeMethod(this, &DeferredOpen::openIfFree, Qt::QueuedConnection);
}

// The window hears when the modal dialog over it closes and when it is enabled
// again; the command that opened the dialog may still be running then, so the
// open waits for the event loop once more.
bool DeferredOpen::eventFilter(QObject*, QEvent* event) {
  if (!file_.isEmpty() && (event->type() == QEvent::WindowUnblocked || event->type() == QEvent::EnabledChange))
    QMetaObject::invokeMethod(this, &DeferredOpen::openIfFree, Qt::QueuedConnection);
  return false;
}

void DeferredOpen::openIfFree() {
  if (file_.isEmpty() || QApplication::activeModalWidget() || !window_.isEnabled() || window_.form().strokeHeld()) return;
  window_.openPictureFile(std::exchange(file_, QString()));
}
