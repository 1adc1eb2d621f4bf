// The history window.
#include "window/historywindow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "history.h"

namespace {

constexpr int kTickMs = 50;  // a tick of the pen, played at 1x
// The play speeds, in the order of the speed box's items; advance indexes this array by the box's
// current index, so the two must stay in step.
constexpr int kSpeeds[] = {1, 4, 16};
constexpr int kGap = 8;  // between the two windows' frames

}  // namespace

// The within lambda clamps a top-left so the window fits inside area; the max keeps the upper
// bound from falling below the lower one when the window is larger than the area, so it then
// sticks to the area's left or top. Example: an area 1920 wide from 0 and an outer width of 400
// allow x from 0 to 1520.
QPoint besideWindow(const QRect& main, const QSize& outer, const QRect& area) {
  const auto within = [&](QPoint p) {
    return QPoint(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                  std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
  };
  const QPoint right(main.right() + 1 + kGap, main.top());
  // The sides are tried in this order: right, left, below, above; the first that fits is taken.
  const QPoint sides[] = {right, {main.left() - kGap - outer.width(), main.top()},
                          {main.left(), main.bottom() + 1 + kGap}, {main.left(), main.top() - kGap - outer.height()}};
  for (const QPoint side : sides) {
    // A side has room when keeping the window on screen does not push it onto the main one.
    const QRect placed(within(side), outer);
    if (area.contains(placed) && !placed.intersects(main)) return placed.topLeft();
  }
  return within(right);
}

MomentSlider::MomentSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setObjectName("historySlider");
  setFocusPolicy(Qt::StrongFocus);
}

void MomentSlider::setMarks(std::vector<std::size_t> marks) {
  marks_ = std::move(marks);
  update();
}

void MomentSlider::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  // The handle's centre travels the groove's width less the handle's width. Example: a groove 300
  // wide and a handle 20 wide give a span of 280, so a mark at value 5 of 0 to 10 lies at
  // groove.left() + 10 + 140.
  const int span = groove.width() - handle.width();
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  for (std::size_t mark : marks_) {
    const int x = groove.left() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(minimum(), maximum(), static_cast<int>(mark), span);
    painter.drawLine(x, groove.bottom() + 2, x, height() - 1);
  }
}

void MomentSlider::keyPressEvent(QKeyEvent* event) {
  const auto at = static_cast<std::size_t>(value());
  switch (event->key()) {
    case Qt::Key_Home:
      return setValue(minimum());
    case Qt::Key_End:
      return setValue(maximum());
    case Qt::Key_Left: {
      // The marks are taken to be in ascending order. lower_bound finds the first mark at or after
      // the value, so the one before it is the last mark strictly before. With marks {3, 7}, Left
      // at 7 goes to 3, and Left at 3 goes to the minimum.
      const auto before = std::lower_bound(marks_.begin(), marks_.end(), at);
      return setValue(before == marks_.begin() ? minimum() : static_cast<int>(*std::prev(before)));
    }
    case Qt::Key_Right: {
      // upper_bound finds the first mark strictly after the value; past the last mark, Right goes
      // to now.
      const auto after = std::upper_bound(marks_.begin(), marks_.end(), at);
      return setValue(after == marks_.end() ? maximum() : static_cast<int>(*after));
    }
    default:
      QSlider::keyPressEvent(event);
  }
}

HistoryWindow::HistoryWindow(History& history, QWidget* parent)
    : QDialog(parent),
      history_(history),
      slider_(new MomentSlider(this)),
      playButton_(new QPushButton(QStringLiteral("再生"), this)),
      speed_(new QComboBox(this)) {
  setObjectName("historyWindow");
  setWindowTitle(QStringLiteral("履歴"));
  setModal(false);
  playButton_->setObjectName("historyPlay");
  playButton_->setAutoDefault(false);
  for (int speed : kSpeeds) speed_->addItem(QStringLiteral("%1×").arg(speed));
  speed_->setObjectName("historySpeed");
  auto* drawHere = new QPushButton(QStringLiteral("ここから描く"), this);
  drawHere->setObjectName("historyDrawHere");
  drawHere->setAutoDefault(false);

  auto* controls = new QHBoxLayout;
  controls->addWidget(playButton_);
  controls->addWidget(speed_);
  controls->addStretch();
  controls->addWidget(drawHere);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(slider_);
  layout->addLayout(controls);
  resize(420, sizeHint().height());

  player_.setInterval(kTickMs);
  connect(&player_, &QTimer::timeout, this, &HistoryWindow::advance);
  connect(playButton_, &QPushButton::clicked, this, &HistoryWindow::play);
  // This also fires for the timer's and the keys' moves, so every step played is shown in the main
  // window.
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    emit momentChosen(static_cast<std::size_t>(value), value == slider_->maximum());
  });
  connect(drawHere, &QPushButton::clicked, this,
          [this] { emit drawFromHere(static_cast<std::size_t>(slider_->value())); });
  refresh();
}

void HistoryWindow::refresh() {
  // While blocked, setRange and setValue emit nothing, so a refresh does not change what the main
  // window shows. The range 0 to steps holds steps + 1 moments, and the last of them is now.
  const QSignalBlocker quiet(slider_);
  slider_->setRange(0, static_cast<int>(history_.steps()));
  slider_->setMarks(history_.strokeEnds());
  slider_->setValue(slider_->maximum());
}

void HistoryWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  slider_->setFocus();
}

// Play goes on from the moment shown, or from the start when that is now.
void HistoryWindow::play() {
  if (player_.isActive()) {
    player_.stop();
    playButton_->setText(QStringLiteral("再生"));
    return;
  }
  // At now there is nothing left to play, so play starts over from the first moment.
  if (slider_->value() == slider_->maximum()) slider_->setValue(0);
  playButton_->setText(QStringLiteral("一時停止"));
  player_.start();
}

// A tick of the timer moves the slider on by as many ticks of the pen as the speed.
void HistoryWindow::advance() {
  const auto step = static_cast<std::size_t>(slider_->value());
  // Example: at speed 4, if the shown step begins at pen tick 100, the slider goes to the step
  // that holds tick 104.
  const std::uint64_t tick = history_.ticksBefore(step) + static_cast<std::uint64_t>(kSpeeds[speed_->currentIndex()]);
  slider_->setValue(static_cast<int>(history_.stepAtTick(tick)));
  // Calling play() while the timer runs stops it and resets the button's caption.
  if (slider_->value() == slider_->maximum()) play();  // stops at now
}

// However it closes, the main window shows its own canvas again.
void HistoryWindow::done(int result) {
  // Stopping the timer first keeps advance from running after the window closes; closed is emitted
  // last, so the main window shows its live canvas again.
  player_.stop();
  playButton_->setText(QStringLiteral("再生"));
  QDialog::done(result);
  emit closed();
}
