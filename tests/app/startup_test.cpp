// Start-up pieces that the end-to-end test cannot reach one by one: the hand-over
// messages and server, the private folder and the lock's roles, and the window
// opening a picture from outside only when it is free.
#include <QDialog>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fake_dialogs.h"
#include "picture_files.h"
#include "platform/qtplatform.h"
#include "startup/deferredopen.h"
#include "startup/handover.h"
#include "startup/singleinstance.h"
#include "window/mainwindow.h"

using namespace std::chrono_literals;

namespace {

QByteArray header(quint32 length) {
  QByteArray bytes("MIRVANE1");
  for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>(length >> shift & 0xFF));
  return bytes;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString solidPicture(const QString& path, QRgb colour) {
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(colour);
  return writeFile(path, encoded(image, "png"));
}

// A socket file that nobody listens on, as a copy that crashed leaves it.
void leaveDeadSocket(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) qFatal("cannot bind %s", qPrintable(path));
  close(fd);
}

// A client that sends bytes of its own and closes, or stays connected when asked.
std::unique_ptr<QLocalSocket> rawClient(const QString& path, const QByteArray& bytes, bool close = true) {
  auto socket = std::make_unique<QLocalSocket>();
  socket->connectToServer(path);
  if (!socket->waitForConnected(1000)) qFatal("cannot connect");
  socket->write(bytes);
  socket->waitForBytesWritten(1000);
  if (close) socket->disconnectFromServer();
  return socket;
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QByteArray savedRuntime, savedTemp;

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTemp = qgetenv("TMPDIR");
  }
  void cleanup() {
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
  }

  void messages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("file");
    const QString path = QStringLiteral("/home/ユーザー/絵 1.png");
    const QByteArray utf8 = path.toUtf8();
    QTest::newRow("a file") << handOverMessage(path) << true << path;
    QTest::newRow("to the front only") << handOverMessage({}) << true << QString();
    QTest::newRow("the longest path") << header(kHandOverMaxPathBytes) + "/" + QByteArray(kHandOverMaxPathBytes - 1, 'a')
                                      << true << "/" + QString(kHandOverMaxPathBytes - 1, 'a');
    QTest::newRow("nothing") << QByteArray() << false << QString();
    QTest::newRow("junk") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false << QString();
    QTest::newRow("another header") << "MIRVANE2" + handOverMessage(path).sliced(8) << false << QString();
    QTest::newRow("cut short") << handOverMessage(path).chopped(1) << false << QString();
    QTest::newRow("more after it") << handOverMessage(path) + "x" << false << QString();
    QTest::newRow("past the limit") << header(kHandOverMaxPathBytes + 1) + "/" + QByteArray(kHandOverMaxPathBytes, 'a')
                                    << false << QString();
    QTest::newRow("a relative path") << header(5) + "a.png" << false << QString();
    QTest::newRow("not UTF-8") << header(4) + "/\xff\xfe" + "a" << false << QString();
    QTest::newRow("a zero byte") << header(4) + QByteArray("/a\0b", 4) << false << QString();
  }
  void messages() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(QString, file);
    const auto read = readHandOverMessage(bytes);
    QCOMPARE(read.has_value(), accepted);
    if (accepted) QCOMPARE(*read, file);
  }

  // Junk, a message cut short, one past the limit and a client that keeps quiet
  // change nothing and hold nothing up: the whole messages that follow arrive.
  void serverTakesOnlyWholeMessages() {
    const QString path = dir.filePath("junk.socket");
    HandOverServer server;
    QVERIFY(server.listen(path));
    QSignalSpy requests(&server, &HandOverServer::requested);
    const auto quiet = rawClient(path, header(10) + "/a", false);
    rawClient(path, "junk that is not a message at all");
    rawClient(path, handOverMessage("/cut/short.png").chopped(3));
    const auto flood = rawClient(path, header(kHandOverMaxPathBytes + 1) + QByteArray(100000, 'a'), false);
    QVERIFY(handOver(path, "/good/one.png", 1s));
    QVERIFY(handOver(path, {}, 1s));
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/good/one.png"));
    QCOMPARE(requests[1][0].toString(), QString());
    // The server hangs up on the flood at once and on the quiet client in time.
    QTRY_COMPARE(flood->state(), QLocalSocket::UnconnectedState);
    QTRY_COMPARE(quiet->state(), QLocalSocket::UnconnectedState);
    QCOMPARE(requests.size(), 2);
  }

  void socketLeftByACrashIsReplacedAndOnlyTheUserMayConnect() {
    const QString path = dir.filePath("stale.socket");
    leaveDeadSocket(path);
    QVERIFY(!handOver(path, {}, 100ms));  // nobody answers there
    HandOverServer server;
    QVERIFY(server.listen(path));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QSignalSpy requests(&server, &HandOverServer::requested);
    QVERIFY(handOver(path, "/a.png", 1s));
    QTRY_COMPARE(requests.size(), 1);
  }

  // The running copy takes the lock first and listens only once its window is
  // being made; a start in between waits for it.
  void aStartRightAfterTheFirstWaitsForItToListen() {
    const QString path = dir.filePath("late.socket");
    bool sent = false;
    std::unique_ptr<QThread> sender(QThread::create([&] { sent = handOver(path, "/late.png", 5s); }));
    sender->start();
    QTest::qWait(300);
    HandOverServer server;
    QSignalSpy requests(&server, &HandOverServer::requested);
    QVERIFY(server.listen(path));
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/late.png"));
    QVERIFY(sender->wait(5000));
    QVERIFY(sent);
  }

  void handOverWithNobodyThereFails() { QVERIFY(!handOver(dir.filePath("nobody.socket"), "/a.png", 200ms)); }

  void privateFolder_data() {
    QTest::addColumn<QString>("runtime");      // XDG_RUNTIME_DIR; "-" unset
    QTest::addColumn<QString>("prepare");      // what is at <temp>/mirvane-<uid> before
    QTest::addColumn<QString>("expected");     // "runtime", "own" or "" (none)
    QTest::newRow("the runtime folder") << "private" << "" << "runtime";
    QTest::newRow("no runtime folder") << "-" << "" << "own";
    QTest::newRow("a relative runtime folder") << "relative" << "" << "own";
    QTest::newRow("a runtime folder others may enter") << "open" << "" << "own";
    QTest::newRow("our own folder, made before") << "-" << "private" << "own";
    QTest::newRow("our own folder is a link") << "-" << "link" << "";
    QTest::newRow("our own folder is open to others") << "-" << "open" << "";
    QTest::newRow("our own folder is someone else's") << "-" << "foreign" << "";
  }
  void privateFolder() {
    QFETCH(QString, runtime);
    QFETCH(QString, prepare);
    QFETCH(QString, expected);
    QTemporaryDir temp;
    const QString own = temp.filePath(QStringLiteral("mirvane-%1").arg(getuid()));
    const QString runtimeDir = temp.filePath("runtime");
    QDir().mkdir(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (runtime == "open") QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                 QFile::ReadOther | QFile::ExeOther);
    if (runtime == "-")
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", runtime == "relative" ? "runtime" : QFile::encodeName(runtimeDir));
    if (prepare == "private" || prepare == "open" || prepare == "foreign")
      QDir().mkdir(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (prepare == "open") QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    if (prepare == "link") QFile::link(runtimeDir, own);
    if (prepare == "foreign") {
      if (getuid() != 0) QSKIP("giving a folder to another user needs root");
      QVERIFY(chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
    }
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    const QString folder = ::privateFolder();
    QCOMPARE(folder, expected == "runtime" ? runtimeDir : expected == "own" ? own : QString());
    if (expected == "own")
      QCOMPARE(QFileInfo(own).permissions() & 0x0077, QFile::Permissions());  // nothing for group and others
  }

  void lockRoles_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<SingleInstance::Role>("role");
    QTest::newRow("no lock") << "" << SingleInstance::Role::First;
    QTest::newRow("a running copy's lock") << "running" << SingleInstance::Role::Later;
    QTest::newRow("a dead copy's lock") << "dead" << SingleInstance::Role::First;
    QTest::newRow("a lock naming this process") << "self" << SingleInstance::Role::First;
    QTest::newRow("a lock being written") << "fresh-empty" << SingleInstance::Role::Later;
    QTest::newRow("a lock never written") << "old-empty" << SingleInstance::Role::First;
    QTest::newRow("a program of another name runs under the number") << "other-program" << SingleInstance::Role::First;
  }
  void lockRoles() {
    QFETCH(QString, holder);
    QFETCH(SingleInstance::Role, role);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString lockPath = runtime.filePath("mirvane.lock");

    // A stand-in copy: a process whose program is "sleep", named so in its lock.
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    QVERIFY(sleeper.waitForStarted());
    QProcess finished;
    finished.start("true");
    QVERIFY(finished.waitForStarted());
    const qint64 deadPid = finished.processId();
    QVERIFY(finished.waitForFinished());
    const auto lockOf = [](qint64 pid, const QString& program) {
      return QByteArray::number(pid) + "\n" + program.toUtf8() + "\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    };
    if (holder == "running") writeFile(lockPath, lockOf(sleeper.processId(), "sleep"));
    if (holder == "dead") writeFile(lockPath, lockOf(deadPid, "sleep"));
    if (holder == "self") writeFile(lockPath, lockOf(QCoreApplication::applicationPid(), QCoreApplication::applicationName()));
    if (holder == "other-program") writeFile(lockPath, lockOf(sleeper.processId(), "mirvane"));
    if (holder.endsWith("empty")) writeFile(lockPath, {});
    if (holder == "old-empty") {
      QFile file(lockPath);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    SingleInstance instance;
    QCOMPARE(instance.role(), role);
    QCOMPARE(instance.socketPath(), runtime.filePath("mirvane.socket"));
    if (role == SingleInstance::Role::First) {  // now held by this process
      qint64 pid = 0;
      QString host, app;
      QVERIFY(QLockFile(lockPath).getLockInfo(&pid, &host, &app));
      QCOMPARE(pid, QCoreApplication::applicationPid());
    }
    sleeper.kill();
    sleeper.waitForFinished();
  }
};

// The window's side: a picture named from outside opens only when the window is
// free, and a later start brings the window back.
class DeferredOpenTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  FakeDialogs* dialogs = nullptr;
  MainWindow* window = nullptr;

  QRgb corner() const { return window->form().canvas().pixel(0, 0); }

 private slots:
  void init() {
    QVERIFY(dir.isValid());
    dialogs = new FakeDialogs;
    window = new MainWindow(QtPlatform::maker(*dialogs));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  void cleanup() {
    delete window;
    delete dialogs;
  }

  void opensFromTheEventLoopAsFileOpenDoes() {
    DeferredOpen deferred(*window);
    const QString red = solidPicture(dir.filePath("red.png"), qRgb(255, 0, 0));
    deferred.open(red);
    QVERIFY(corner() != qRgb(255, 0, 0));  // not in the middle of the caller's command
    QTRY_COMPARE(corner(), qRgb(255, 0, 0));
    QCOMPARE(QString::fromStdString(window->form().state().strLASTFILE), red);
    QVERIFY(!window->form().state().blnMODIFIED);

    deferred.open(dir.filePath("missing.png"));
    QTRY_COMPARE(dialogs->warned, QStringList{"Mirvane|ファイルが開けません"});
    QCOMPARE(corner(), qRgb(255, 0, 0));
  }

  // The user answers the dialog about the canvas they see; the picture opens after.
  void waitsWhileAModalDialogIsOpenOrTheWindowIsDisabled() {
    DeferredOpen deferred(*window);
    const QRgb before = corner();
    QDialog modal(window);
    modal.setModal(true);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    deferred.open(solidPicture(dir.filePath("red.png"), qRgb(255, 0, 0)));
    deferred.open(solidPicture(dir.filePath("blue.png"), qRgb(0, 0, 255)));  // the newer request wins
    QTest::qWait(100);
    QCOMPARE(corner(), before);
    modal.accept();
    QTRY_COMPARE(corner(), qRgb(0, 0, 255));

    window->setEnabled(false);  // a whole-canvas command at work
    deferred.open(dir.filePath("red.png"));
    QTest::qWait(100);
    QCOMPARE(corner(), qRgb(0, 0, 255));
    window->setEnabled(true);
    QTRY_COMPARE(corner(), qRgb(255, 0, 0));
    QVERIFY(dialogs->warned.isEmpty());
  }

  void aLaterStartBringsTheWindowBack() {
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());
    window->bringToFront();
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QTRY_VERIFY(window->isActiveWindow());
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  StartupTest startup;
  DeferredOpenTest deferred;
  return QTest::qExec(&startup, argc, argv) | QTest::qExec(&deferred, argc, argv);
}

#include "startup_test.moc"
