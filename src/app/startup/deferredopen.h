// Opens a picture named from outside the window (on the command line, or by a
// later start) as File > Open does, once the window is free for it.
#pragma once

#include <QObject>
#include <QString>

class MainWindow;

class DeferredOpen : public QObject {
 public:
  explicit DeferredOpen(MainWindow& window);

  // Opens file from the event loop, so never in the middle of another command and
  // never before the window is shown. While a modal dialog is open (a question the
  // user is answering, the Open or colour dialog) or the window is disabled, it
  // waits until they close; the user's answer then applies to the canvas they saw.
  // During a stroke it waits for the stroke's end.
  // A newer request replaces one still waiting.
  void open(const QString& file);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void openIfFree();

  MainWindow& window_;
  QString file_;
};
