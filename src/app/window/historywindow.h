// The history window (編集 > 履歴): a slider over the drawing's making, marked at
// the end of each stroke, that shows the canvas of a moment in the main window
// without changing it, plays the making at a chosen speed, and makes a moment
// the canvas on request.
#pragma once

#include <QDialog>
#include <QSlider>
#include <QTimer>
#include <vector>

class History;
class QComboBox;
class QPushButton;

// Where a window of outer size `outer` goes beside the main window's frame
// `main`, within `area`: right of it, else left, below, above, whichever side
// has room first, so that the moment it shows is never hidden under it. Where
// no side has room, it stays on the right, within the area.
QPoint besideWindow(const QRect& main, const QSize& outer, const QRect& area);

// The slider: its marks are the strokes' ends, Home and End go to the start and
// to now, the arrows from stroke end to stroke end.
class MomentSlider : public QSlider {
  Q_OBJECT

 public:
  explicit MomentSlider(QWidget* parent);
  void setMarks(std::vector<std::size_t> marks);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<std::size_t> marks_;
};

class HistoryWindow : public QDialog {
  Q_OBJECT

 public:
  HistoryWindow(History& history, QWidget* parent);
  // Takes in what was drawn since and goes to now.
  void refresh();

 signals:
  // The moment to show in the main window; at the end, now, the live canvas.
  void momentChosen(std::size_t step, bool now);
  // ここから描く: the moment shown is to become the canvas.
  void drawFromHere(std::size_t step);
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void play();
  void advance();

  History& history_;
  MomentSlider* slider_;
  QPushButton* playButton_;
  QComboBox* speed_;
  QTimer player_;
};
