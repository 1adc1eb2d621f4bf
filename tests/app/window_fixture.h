// The main window as the window tests meet it: shown offscreen with its dialogs
// answered from a script, a temporary folder of the test's own for every file it
// writes, and the ways in that most tests take. A test class derives from QObject
// and this, calls showWindow() in init() and closeWindow() in cleanup().
#pragma once

#include <grp.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <optional>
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

  // What the test process itself cannot do without harm to the tests after it (run
  // as another user) or to the build folder (hold pictures in the program's own
  // folder) a copy of the test program does, in a folder of its own with empty
  // files of the names given beside it, in a child process that runs one test
  // function (or "function:row") and ends.
  static bool inChild() { return qEnvironmentVariableIsSet("MIRVANE_TEST_CHILD"); }
  static void passesInChild(const QString& function, const QStringList& besideIt = {}, std::optional<uid_t> user = {}) {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString self = QCoreApplication::applicationFilePath();
    const QString program = folder.filePath(QFileInfo(self).fileName());
    QVERIFY(QFile::copy(self, program));
    for (const QString& name : besideIt) QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
    QVERIFY(QDir(folder.path()).mkdir("tmp"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MIRVANE_TEST_CHILD", "1");
    environment.insert("TMPDIR", folder.filePath("tmp"));
    child.setProcessEnvironment(environment);
    if (user) {
      // The user reaches the copy and owns its temporary folder.
      QVERIFY(QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther));
      QCOMPARE(::chown(QFile::encodeName(folder.filePath("tmp")).constData(), *user, *user), 0);
      child.setChildProcessModifier([id = *user] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(125);
      });
    }
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {function});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
  }
};
