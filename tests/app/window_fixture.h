// The main window as the window tests meet it: shown offscreen with its dialogs
// answered from a script, a temporary folder of the test's own for every file it
// writes, and the ways in that most tests take. A test class derives from QObject
// and this, calls showWindow() in init() and closeWindow() in cleanup().
#pragma once

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_dialogs.h"
#include "platform/qtplatform.h"
#include "window/canvaswidget.h"
#include "window/mainwindow.h"

class WindowFixture {
 protected:
  QTemporaryDir dir;
  FakeDialogs* dialogs = nullptr;
  MainWindow* window = nullptr;

  void showWindow() {
    QVERIFY(dir.isValid());
    dialogs = new FakeDialogs;
    window = new MainWindow(QtPlatform::maker(*dialogs));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  // The window goes before the dialogs it asks.
  void closeWindow() {
    delete window;
    window = nullptr;
    delete dialogs;
    dialogs = nullptr;
  }

  QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
  const modMIR& state() const { return window->form().state(); }
  std::vector<std::uint32_t> pixels() const { return window->form().canvas().Image().pixels; }
  QRgb corner() const { return window->form().canvas().pixel(0, 0); }

  // A file in the test's folder; the test cannot go on without it.
  QString write(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(name));
    return file.fileName();
  }
  // File > Open, answered with the path.
  void open(const QString& path) {
    dialogs->files = {path};
    action("mnuFILEOPEN")->trigger();
  }
  // A stroke that has changed the canvas before it ends.
  void stroke(QPoint from, QPoint to) {
    const auto before = pixels();
    QTest::mousePress(window->canvasWidget(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window->canvasWidget(), to);
    QTRY_VERIFY_WITH_TIMEOUT(pixels() != before, 10000);
    QTest::mouseRelease(window->canvasWidget(), Qt::LeftButton, {}, to);
  }

  // Everything a failed command must leave alone.
  struct Snapshot {
    std::vector<std::uint32_t> canvas, slot0, slot1;
    bool bufsel, modified;
    std::string lastFile;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() const {
    const frmMAIN& f = window->form();
    return {f.canvas().Image().pixels, f.picIMGBUF(0).pixels, f.picIMGBUF(1).pixels, state().blnBUFSEL,
            state().blnMODIFIED, state().strLASTFILE};
  }
};
