// The floor for whole-program measurements: the smallest Qt Widgets window that
// shows at rest what Mirvane shows, a main window with the same four Japanese menu
// captions over a white area of the same size, started and shown the same way.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include "firstpaint.h"

namespace {

class WhiteArea : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("floor"));
  for (const char* caption : {"ﾌｧｲﾙ(&F)", "編集(&E)", "ﾌﾞﾗｼ(&B)", "ﾍﾙﾌﾟ(&H)"})
    window.menuBar()->addMenu(QString::fromUtf8(caption));
  auto* area = new WhiteArea;
  window.setCentralWidget(area);
  window.resize(400, 400 + window.menuBar()->sizeHint().height());
  QuitAfterFirstPaint::installIfAsked(area);
  window.show();
  return QApplication::exec();
}
