// The floors for whole-program measurements, started and shown the same way as
// Mirvane with a client area of the same size: a blank window, or with the
// argument "label" a window showing one line of text, which adds what any program
// that shows text pays for its fonts.
#include <QApplication>
#include <QLabel>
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
  const bool label = argc > 1 && QString(argv[1]) == "label";
  Blank blank;
  QLabel text(QStringLiteral("floor"));
  QWidget& window = label ? static_cast<QWidget&>(text) : blank;
  window.setWindowTitle(QStringLiteral("floor"));
  window.resize(400, 400);
  QuitAfterFirstPaint::installIfAsked(&window);
  window.show();
  return QApplication::exec();
}
