// The floor for whole-program measurements: a minimal Qt Widgets window of the
// same client size, started and shown the same way as Mirvane.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "firstpaint.h"

namespace {

class Blank : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  Blank window;
  window.setWindowTitle(QStringLiteral("floor"));
  window.resize(400, 400);
  QuitAfterFirstPaint::installIfAsked(&window);
  window.show();
  return QApplication::exec();
}
