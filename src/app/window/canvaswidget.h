// The drawing surface: shows the core's canvas and hands it the pointer and keys.
#pragma once

#include <QWidget>
#include <optional>

#include "tiledimage.h"

class frmMAIN;

class CanvasWidget : public QWidget {
  Q_OBJECT

 public:
  CanvasWidget(frmMAIN& form, QWidget* parent);

  // Repaints what the core changed since the last call, and nothing else.
  void showChanges();
  // Shows a moment of the history instead of the canvas, or the canvas again.
  // While a moment is shown, the pointer and the keys reach nothing, so that
  // looking back changes nothing.
  void showMoment(std::optional<TiledImage> moment);

 signals:
  // A pointer or key event has been handed to the core and its changes shown.
  void forwarded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The canvas shows no focus, so gaining or losing it repaints nothing.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}

 private:
  using MouseHandler = void (frmMAIN::*)(int Button, int Shift, float X, float Y);
  // Hands the pointer's position to a mouse handler, then repaints what it changed.
  void forward(MouseHandler handler, int button, const QMouseEvent& event);

  frmMAIN& form_;
  std::optional<TiledImage> moment_;
};
