// Start-up pieces that the end-to-end test cannot reach one by one: the hand-over
// messages and server, the private folder and the lock's roles, and the window
// opening a picture from outside only when it is free.
#include <QDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "picture_files.h"
#include "startup/deferredopen.h"
#include "startup/handover.h"
#include "startup/singleinstance.h"
#include "window_fixture.h"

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

sockaddr_un addressOf(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
  return address;
}

// A socket file that nobody listens on, as a copy that crashed leaves it.
void leaveDeadSocket(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = addressOf(path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) qFatal("cannot bind %s", qPrintable(path));
  close(fd);
}

// A client of our own: connects, sends bytes, and closes unless asked to stay.
class RawClient {
 public:
  RawClient(const QString& path, const QByteArray& bytes, bool close = true)
      : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address = addressOf(path);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) qFatal("cannot connect");
    if (send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) < 0 && !bytes.isEmpty())
      qFatal("cannot send");
    if (close) shutdown(fd_, SHUT_WR);
  }
  ~RawClient() { close(fd_); }
  // The rest of a message from a client that stayed, and its end; whether the
  // server still takes it shows in what the server does.
  void finish(const QByteArray& rest) {
    (void)send(fd_, rest.constData(), static_cast<std::size_t>(rest.size()), MSG_NOSIGNAL);
    shutdown(fd_, SHUT_WR);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Whether the server has closed its end (without waiting for it).
  bool hungUp() const {
    pollfd readable{fd_, POLLIN, 0};
    char byte;
    return poll(&readable, 1, 0) == 1 && recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }

 private:
  int fd_;
};

// The lock as another copy holds it: the file opened on its own and locked.
class OtherHolder {
 public:
  explicit OtherHolder(const QString& lockPath)
      : fd_(open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) qFatal("cannot hold %s", qPrintable(lockPath));
  }
  ~OtherHolder() { end(); }
  void end() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

constexpr HandOverLimits kQuick{100ms, 32};
constexpr HandOverLimits kPatient{60s, 32};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;
  QByteArray savedRuntime, savedTemp;

  // A runtime folder of the test's own, private to this user.
  static QString privateRuntime(const QTemporaryDir& runtime) {
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return runtime.path();
  }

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

  // Junk, a message cut short and a client that keeps quiet change nothing and
  // hold nothing up: the whole messages that follow arrive, and the quiet client
  // is dropped at the quiet limit.
  void serverTakesOnlyWholeMessages() {
    const QString path = dir.filePath("junk.socket");
    HandOverServer server(kQuick);
    QCOMPARE(server.listen(path), QString());
    QSignalSpy requests(&server, &HandOverServer::requested);
    const RawClient quiet(path, header(10) + "/a", false);
    RawClient(path, "junk that is not a message at all");
    RawClient(path, handOverMessage("/cut/short.png").chopped(3));
    QCOMPARE(sendHandOver(path, "/good/one.png"), 0);
    QCOMPARE(sendHandOver(path, {}), 0);
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/good/one.png"));
    QCOMPARE(requests[1][0].toString(), QString());
    QTRY_VERIFY(quiet.hungUp());
    QCOMPARE(requests.size(), 2);
  }

  // A later start that stalls between its first bytes and the rest, as one may
  // on a busy machine, is still heard with the program's own limits: beyond the
  // time a server of the tests' quick limits takes to drop the same stall.
  void aStalledSenderIsHeardWithTheProgramsLimits() {
    HandOverServer quick(kQuick), program;
    QCOMPARE(quick.listen(dir.filePath("quick.socket")), QString());
    QCOMPARE(program.listen(dir.filePath("program.socket")), QString());
    QSignalSpy requests(&program, &HandOverServer::requested);
    const QByteArray message = handOverMessage("/stalled.png");
    const RawClient measure(dir.filePath("quick.socket"), message.first(10), false);
    RawClient stalled(dir.filePath("program.socket"), message.first(10), false);
    QTRY_VERIFY(measure.hungUp());
    stalled.finish(message.sliced(10));
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/stalled.png"));
  }

  // Long before the quiet limit: the server hangs up on a sender that sends more
  // than a message holds, while a slow one that has sent less is still heard.
  void serverHangsUpOnAFloodAtOnce() {
    const QString path = dir.filePath("flood.socket");
    HandOverServer server(kPatient);
    QCOMPARE(server.listen(path), QString());
    QSignalSpy requests(&server, &HandOverServer::requested);
    const RawClient flood(path, header(kHandOverMaxPathBytes + 1) + QByteArray(100000, 'a'), false);
    const RawClient tooMuch(path, handOverMessage("/a.png") + "more", false);
    const RawClient slow(path, header(6) + "/a", false);
    QTRY_VERIFY(flood.hungUp());
    QTRY_VERIFY(tooMuch.hungUp());
    QVERIFY(!slow.hungUp());
    QVERIFY(requests.isEmpty());
  }

  // Past the cap, a connection that has not finished its message is closed at
  // once, and one that has is still served; those within the cap are kept.
  void serverWatchesOnlySoManyAtOnce() {
    const QString path = dir.filePath("cap.socket");
    HandOverServer server({60s, 3});
    QCOMPARE(server.listen(path), QString());
    QSignalSpy requests(&server, &HandOverServer::requested);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawClient>(path, header(6), false));
    const RawClient extra(path, header(6), false);
    QTRY_VERIFY(extra.hungUp());
    QCOMPARE(sendHandOver(path, "/still/served.png"), 0);
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/still/served.png"));
    for (const auto& client : held) QVERIFY(!client->hungUp());
  }

  // With no descriptor left for a connection the server waits, keeping the
  // connections queued, and serves them once descriptors are free again.
  void serverOutlivesRunningOutOfDescriptors() {
    const QString path = dir.filePath("exhausted.socket");
    HandOverServer server(kQuick);
    QCOMPARE(server.listen(path), QString());
    QSignalSpy requests(&server, &HandOverServer::requested);
    QCOMPARE(sendHandOver(path, "/queued.png"), 0);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);  // no new descriptor at all
    QVERIFY(setrlimit(RLIMIT_NOFILE, &none) == 0);
    QCoreApplication::processEvents();  // the server tries to take the connection, and cannot
    const bool servedWithoutDescriptors = !requests.isEmpty();
    QVERIFY(setrlimit(RLIMIT_NOFILE, &saved) == 0);
    QVERIFY(!servedWithoutDescriptors);
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/queued.png"));
    QCOMPARE(sendHandOver(path, "/after.png"), 0);
    QTRY_COMPARE(requests.size(), 2);
  }

  void socketLeftByACrashIsReplacedAndOnlyTheUserMayConnect() {
    const QString path = dir.filePath("stale.socket");
    leaveDeadSocket(path);
    QCOMPARE(sendHandOver(path, {}), ECONNREFUSED);  // nobody answers there
    {
      HandOverServer server(kQuick);
      QCOMPARE(server.listen(path), QString());
      QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
               QFile::Permissions());
      QSignalSpy requests(&server, &HandOverServer::requested);
      QCOMPARE(sendHandOver(path, "/a.png"), 0);
      QTRY_COMPARE(requests.size(), 1);
    }
    QVERIFY(!QFileInfo::exists(path));  // a copy that ends takes its socket along
  }

  void socketPathTooLongIsSaid() {
    const QString path = dir.filePath(QString(200, 'a'));
    QVERIFY(!fitsSocketAddress(path));
    HandOverServer server(kQuick);
    QVERIFY(server.listen(path).contains("too long"));
    QCOMPARE(sendHandOver(path, {}), ENAMETOOLONG);
  }

  void lockFolders_data() {
    QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR; "-" unset
    QTest::addColumn<QString>("prepare");   // what is at <temp>/mirvane-<uid> before
    QTest::addColumn<QString>("expected");  // "runtime", "own", "own-1"
    QTest::addColumn<bool>("passedOver");   // whether a folder was passed over, to be said
    QTest::newRow("the runtime folder") << "private" << "" << "runtime" << false;
    QTest::newRow("no runtime folder") << "-" << "" << "own" << false;
    QTest::newRow("a relative runtime folder") << "relative" << "" << "own" << false;
    QTest::newRow("a runtime folder others may enter") << "open" << "" << "own" << true;
    QTest::newRow("our own folder, made before") << "-" << "private" << "own" << false;
    QTest::newRow("our own folder is a link") << "-" << "link" << "own-1" << true;
    QTest::newRow("our own folder is open to others") << "-" << "open" << "own-1" << true;
    QTest::newRow("our own folder is someone else's") << "-" << "foreign" << "own-1" << true;
    QTest::newRow("our own folder's name is a file") << "-" << "file" << "own-1" << true;
  }
  void lockFolders() {
    QFETCH(QString, runtime);
    QFETCH(QString, prepare);
    QFETCH(QString, expected);
    QFETCH(bool, passedOver);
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
    if (prepare == "file") {
      writeFile(own, {});
      QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (prepare == "foreign") {
      if (getuid() != 0) QSKIP("giving a folder to another user needs root");
      QVERIFY(chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
    }
    qputenv("TMPDIR", QFile::encodeName(temp.path()));

    LockFolders folders;
    const QString folder = folders.next();
    QCOMPARE(folder, expected == "runtime" ? runtimeDir : expected == "own" ? own : own + "-1");
    QCOMPARE(!folders.passedOver().isEmpty(), passedOver);
    QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());  // nothing for group and others
    QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
  }

  // A temporary folder so long that no socket fits under it: /tmp instead.
  void aLongTemporaryFolderGivesWayToTmp() {
    QTemporaryDir temp;
    QString deep = temp.path();
    while (fitsSocketAddress(deep + QStringLiteral("/mirvane-%1/mirvane.socket").arg(getuid()))) deep += "/deeper";
    QVERIFY(QDir().mkpath(deep));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(deep));
    const QString folder = LockFolders().next();
    QVERIFY2(folder.startsWith("/tmp/mirvane-"), qPrintable(folder));
    QVERIFY(fitsSocketAddress(folder + "/mirvane.socket"));
  }

  // The lock is the system's lock on the file: whatever a crashed copy left in
  // the file, a start takes it; only a copy that holds it makes a start a later one.
  void lockRoles_data() {
    QTest::addColumn<QByteArray>("left");  // what the file holds before, if it is there
    QTest::addColumn<bool>("held");
    QTest::addColumn<SingleInstance::Role>("role");
    QTest::newRow("no lock file") << QByteArray() << false << SingleInstance::Role::First;
    QTest::newRow("a crashed copy's file") << QByteArray("4000000\nmirvane\nhost\n") << false << SingleInstance::Role::First;
    QTest::newRow("one naming this process") << QByteArray::number(getpid()) + "\nmirvane\n" << false
                                             << SingleInstance::Role::First;
    QTest::newRow("an empty one") << QByteArray("") << false << SingleInstance::Role::First;
    QTest::newRow("held by a running copy") << QByteArray("1\nmirvane\n") << true << SingleInstance::Role::Later;
  }
  void lockRoles() {
    QFETCH(QByteArray, left);
    QFETCH(bool, held);
    QFETCH(SingleInstance::Role, role);
    QTemporaryDir runtime;
    privateRuntime(runtime);
    const QString lockPath = runtime.filePath("mirvane.lock");
    if (!left.isNull()) writeFile(lockPath, left);
    std::optional<OtherHolder> other;
    if (held) other.emplace(lockPath);

    SingleInstance instance;
    QCOMPARE(instance.role(), role);
    QCOMPARE(instance.socketPath(), runtime.filePath("mirvane.socket"));
    if (role == SingleInstance::Role::First) {
      QFile lock(lockPath);
      QVERIFY(lock.open(QIODevice::ReadOnly));
      QCOMPARE(lock.readLine().trimmed(), QByteArray::number(getpid()));  // named for later starts
      SingleInstance second;
      QCOMPARE(second.role(), SingleInstance::Role::Later);
    }
  }

  // A later start waits while the holder has not listened yet, and hands over
  // once it does; the wait is the one the program uses.
  void aLaterStartWaitsForTheHolderToListen() {
    QTemporaryDir runtime;
    privateRuntime(runtime);
    OtherHolder other(runtime.filePath("mirvane.lock"));
    SingleInstance instance;
    QCOMPARE(instance.role(), SingleInstance::Role::Later);
    HandOverServer server(kQuick);
    QSignalSpy requests(&server, &HandOverServer::requested);
    QTimer::singleShot(1s, &server, [&] { QCOMPARE(server.listen(instance.socketPath()), QString()); });
    QString failure = "not yet";
    std::unique_ptr<QThread> sender(QThread::create([&] { failure = instance.handOver("/late.png", kListenerWait); }));
    sender->start();
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("/late.png"));
    QVERIFY(sender->wait(5000));
    QCOMPARE(failure, QString());
    QCOMPARE(instance.role(), SingleInstance::Role::Later);
  }

  // Nobody listening, the holder alive: after the wait, why in a line. The
  // holder gone: the later start takes the lock and starts as the first.
  void aLaterStartGivesUpOrTakesOver() {
    QTemporaryDir runtime;
    privateRuntime(runtime);
    OtherHolder other(runtime.filePath("mirvane.lock"));
    SingleInstance instance;
    QCOMPARE(instance.role(), SingleInstance::Role::Later);
    const QString failure = instance.handOver("/a.png", 200ms);
    QVERIFY2(failure.contains("did not listen"), qPrintable(failure));
    QCOMPARE(instance.role(), SingleInstance::Role::Later);

    other.end();
    QCOMPARE(instance.handOver("/a.png", 5s), QString());
    QCOMPARE(instance.role(), SingleInstance::Role::First);
  }
};

// The window's side: a picture named from outside opens only when the window is
// free, and a later start brings the window back.
class DeferredOpenTest : public QObject, WindowFixture {
  Q_OBJECT

 private slots:
  void init() { showWindow(); }
  void cleanup() { closeWindow(); }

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

  // The window comes back from wherever the user went meanwhile, and so does a
  // question it waits on, in front of it and taking the keys.
  void aLaterStartBringsTheWindowBack_data() {
    QTest::addColumn<bool>("asking");
    QTest::newRow("the window") << false;
    QTest::newRow("a question the window waits on") << true;
  }
  void aLaterStartBringsTheWindowBack() {
    QFETCH(bool, asking);
    QDialog question(window);
    question.setWindowModality(Qt::WindowModal);
    if (asking) {
      question.show();
      QVERIFY(QTest::qWaitForWindowActive(&question));
    }
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    window->showMinimized();
    QTRY_VERIFY(window->isMinimized());

    window->bringToFront();
    QTRY_VERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    QWidget* front = asking ? static_cast<QWidget*>(&question) : window;
    QTRY_VERIFY(front->isActiveWindow());
  }
};

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  StartupTest startup;
  DeferredOpenTest deferred;
  return QTest::qExec(&startup, argc, argv) | QTest::qExec(&deferred, argc, argv);
}

#include "startup_test.moc"
