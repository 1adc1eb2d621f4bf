// The drawing surface: shows the core's canvas and hands it the pointer and keys.
#pragma once

#include <QWidget>

class frmMAIN;

class CanvasWidget : public QWidget {
  Q_OBJECT

 public:
  CanvasWidget(frmMAIN& form, QWidget* parent);

  // Repaints what the core changed since the last call, and nothing else.
  void showChanges();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  frmMAIN& form_;
};
