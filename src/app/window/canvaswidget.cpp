// The drawing surface. Qt delivers pointer moves outside the widget while a button
// is held (the implicit grab), so a stroke keeps steering when the pointer leaves.
#include "window/canvaswidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "frmMAIN.h"

namespace {

int buttonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return kLeftButton;
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return 0;
  }
}

int buttonsCode(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? kLeftButton : 0) | (buttons & Qt::RightButton ? kRightButton : 0) |
         (buttons & Qt::MiddleButton ? kMiddleButton : 0);
}

int keyCode(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return kKeyLeft;
    case Qt::Key_Up:
      return kKeyUp;
    case Qt::Key_Right:
      return kKeyRight;
    case Qt::Key_Down:
      return kKeyDown;
    default:
      return 0;
  }
}

// The character a key types, as the key-press handler takes it; 0 for none.
int typedCode(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Escape) return kKeyEscape;
  const QString text = event.text();
  return text.size() == 1 && text[0].unicode() < 128 ? text[0].unicode() : 0;
}

}  // namespace

CanvasWidget::CanvasWidget(frmMAIN& form, QWidget* parent) : QWidget(parent), form_(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the canvas
  setAttribute(Qt::WA_StaticContents);    // growing exposes only the new strip
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a button still steer a stroke whose release never arrived.
  setMouseTracking(true);
  setAccessibleName(QStringLiteral("描画領域"));
  setAccessibleDescription(QStringLiteral("左ボタンを押したまま動かすと、ペンがポインタを追いかけて線を描きます"));
}

void CanvasWidget::showChanges() {
  const Rect r = form_.takeDirty();
  if (!r.empty()) update(r.left, r.top, r.width(), r.height());
}

// Drawn 1:1 in logical pixels without smoothing: on a high-density screen each
// canvas pixel becomes a block of whole device pixels, never a blur. Each tile is
// shown in place, without a copy; tiles never written, and whatever lies past
// the canvas, are the back colour.
void CanvasWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  const Canvas& canvas = form_.canvas();
  const TiledImage& image = moment_ ? *moment_ : canvas.tiles();
  const QColor back = QColor::fromRgb(toRGB32(canvas.BackColor()));
  constexpr int kTile = TiledImage::kTileSize;
  const QRect bounds(0, 0, image.width(), image.height());
  for (const QRect& past : QRegion(area) - bounds) painter.fillRect(past, back);
  const QRect visible = area & bounds;
  if (visible.isEmpty()) return;
  for (int row = visible.top() / kTile; row <= visible.bottom() / kTile; ++row) {
    for (int column = visible.left() / kTile; column <= visible.right() / kTile; ++column) {
      const QRect target = visible & QRect(column * kTile, row * kTile, kTile, kTile);
      const TiledImage::Tile* tile = image.tile(column, row);
      if (!tile) {
        painter.fillRect(target, back);
        continue;
      }
      const QImage pixels(reinterpret_cast<const uchar*>(tile->data()), kTile, kTile, kTile * 4, QImage::Format_RGB32);
      painter.drawImage(target, pixels, target.translated(-column * kTile, -row * kTile));
    }
  }
}

void CanvasWidget::resizeEvent(QResizeEvent*) {
  form_.Form_Resize(width(), height());
}

void CanvasWidget::showMoment(std::optional<TiledImage> moment) {
  moment_ = std::move(moment);
  update();
}

void CanvasWidget::forward(MouseHandler handler, int button, const QMouseEvent& event) {
  if (moment_) return;
  const QPointF p = event.position();
  (form_.*handler)(button, 0, static_cast<float>(p.x()), static_cast<float>(p.y()));
  showChanges();
  emit forwarded();
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  forward(&frmMAIN::Form_MouseDown, buttonCode(event->button()), *event);
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  forward(&frmMAIN::Form_MouseMove, buttonsCode(event->buttons()), *event);
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  forward(&frmMAIN::Form_MouseUp, buttonCode(event->button()), *event);
}

// Menu shortcuts (Ctrl+Z, Ctrl+A) are taken by their actions before this runs, so
// their keystrokes never arrive here as well. The arrows act whatever modifiers
// are held; a key held with Ctrl, Alt or Meta types no character, so digits and
// Esc act only without them. (Shift changes the character itself, which decides.)
void CanvasWidget::keyPressEvent(QKeyEvent* event) {
  if (moment_) return;
  form_.Form_KeyDown(keyCode(event->key()), 0);
  const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (const int code = typedCode(*event); code && !chord) form_.Form_KeyPress(code);
  showChanges();
  emit forwarded();
}
