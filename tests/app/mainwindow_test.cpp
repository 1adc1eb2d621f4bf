// The real main window, offscreen: its menus and shortcuts, real mouse and key
// events, the timer, and the canvas's pixels read back.
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QMessageBox>
#include <QTreeView>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "fake_platform.h"
#include "pictures/bitmaps.h"
#include "platform/qtplatform.h"
#include "window_fixture.h"

// Records the region of every paint event of a widget, and what the canvas had
// changed by then.
class PaintRecorder : public QObject {
 public:
  PaintRecorder(const frmMAIN& form, Bitmap before) : form_(form), before_(std::move(before)) {}
  QList<QRegion> painted;
  QList<QRect> changed;  // bounding box of the pixels changed since `before`

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    painted << static_cast<QPaintEvent*>(event)->region();
    const Bitmap now = form_.canvas().Image();
    QRect box;
    for (int y = 0; y < now.height; ++y)
      for (int x = 0; x < now.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(now.width) + static_cast<std::size_t>(x);
        if (now.pixels[i] != before_.pixels[i]) box |= QRect(x, y, 1, 1);
      }
    changed << box;
    return false;
  }

 private:
  const frmMAIN& form_;
  Bitmap before_;
};

class MainWindowTest : public QObject, WindowFixture {
  Q_OBJECT

  CanvasWidget* canvas() const { return window->canvasWidget(); }
  QTimer* tickTimer() const { return window->findChild<QTimer*>("tmrCALL"); }

  static QString placement(const QRect& frame, const QRect& screen) {
    return QString("frame %1,%2 %3x%4 on a screen of %5x%6")
        .arg(frame.left())
        .arg(frame.top())
        .arg(frame.width())
        .arg(frame.height())
        .arg(screen.width())
        .arg(screen.height());
  }

  // Every character of a caption has a glyph in the font it is shown in,
  // half-width katakana included.
  static void assertDrawable(const QFontMetrics& metrics, const QString& caption) {
    for (const QChar c : caption)
      if (!metrics.inFont(c)) QFAIL(qPrintable(QString("no glyph for %1 in %2").arg(c).arg(caption)));
  }

 private slots:
  void init() {
    showWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
  }
  void cleanup() { closeWindow(); }

  void startsAsDesigned() {
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane - 5 : 5"));
    QCOMPARE(canvas()->size(), QSize(400, 400));
    const QList<QSize> iconSizes = window->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)));
    // The start picture is on the canvas and in slot 0.
    const Bitmap& image = window->form().canvas().Image();
    QCOMPARE(image.width, 400);
    QVERIFY(std::count(image.pixels.begin(), image.pixels.end(), toRGB32(Canvas::kWhite)) <
            static_cast<long>(image.pixels.size()));
    QCOMPARE(window->form().picIMGBUF(0).pixels, image.pixels);
  }

  void menuTreeAsDesigned() {
    struct Item {
      const char* name;
      QString caption;
      QString shortcut;
      bool checkable;
      bool checked;
    };
    const QList<QList<Item>> menus = {
        {{"mnuFILE", "ﾌｧｲﾙ(&F)", "", false, false},
         {"mnuFILEOPEN", "開く(&O)...", "", false, false},
         {"mnuFILESAVE", "名前を付けて保存(&A)...", "Ctrl+S", false, false},
         {"mnuFILERECORD", "記録を保存(&R)...", "", false, false},
         {"mnuFILEANIMATION", "ｱﾆﾒｰｼｮﾝを書き出す(&M)...", "", false, false},
         {"mnuFILEEXIT", "終了(&X)", "", false, false}},
        {{"mnuEDIT", "編集(&E)", "", false, false},
         {"mnuEDITUNDO", "やり直し", "Ctrl+Z", false, false},
         {"mnuEDITERS", "消しｺﾞﾑ", "Ctrl+A", true, false},
         {"mnuEDITCLR", "全消去", "", false, false},
         {"mnuEDITCOPY", "ｺﾋﾟｰ(&C)", "Ctrl+C", false, false},
         {"mnuEDITPASTE", "貼り付け(&P)", "Ctrl+V", false, false},
         {"mnuEDITHISTORY", "履歴(&H)...", "", false, false}},
        {{"mnuLINE", "ﾌﾞﾗｼ(&B)", "", false, false},
         {"mnuLINECOL", "ﾌﾞﾗｼの色(&C)....", "", false, false},
         {"mnuLINEsp", "", "", false, false},
         {"mnuLINEa", "1ﾄﾞｯﾄ", "", true, true},
         {"mnuLINEb", "横広", "", true, false},
         {"mnuLINEC", "縦広", "", true, false},
         {"mnuLINEd", "混合", "", true, false}},
        {{"mnuHELP", "ﾍﾙﾌﾟ(&H)", "", false, false},
         {"mnuHELPDOC", "ｵﾝﾗｲﾝﾍﾙﾌﾟ(&M)...", "", false, false},
         {"mnuHELPVER", "ﾊﾞｰｼﾞｮﾝ情報(&A)...", "", false, false}}};
    const QList<QAction*> top = window->menuBar()->actions();
    QCOMPARE(top.size(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
      QMenu* menu = top[m]->menu();
      QVERIFY(menu);
      QCOMPARE(menu->objectName(), QString(menus[m][0].name));
      QCOMPARE(top[m]->text(), menus[m][0].caption);
      const QList<QAction*> items = menu->actions();
      QCOMPARE(items.size(), menus[m].size() - 1);
      for (int i = 0; i < items.size(); ++i) {
        const Item& want = menus[m][i + 1];
        QCOMPARE(items[i]->objectName(), QString(want.name));
        QCOMPARE(items[i]->text(), want.caption);
        QCOMPARE(items[i]->shortcut().toString(), want.shortcut);
        QCOMPARE(items[i]->isCheckable(), want.checkable);
        QCOMPARE(items[i]->isChecked(), want.checked);
        QCOMPARE(items[i]->isSeparator(), QString(want.name) == "mnuLINEsp");
        assertDrawable(menu->fontMetrics(), want.caption);
      }
      assertDrawable(window->menuBar()->fontMetrics(), menus[m][0].caption);
    }
  }

  // Real presses and moves, real timer ticks: the pixels are those that the core
  // alone predicts for the same events, once the pen has come to rest.
  void strokeLeavesThePredictedPixels() {
    FakePlatform platform;
    frmMAIN replay(platform, window->form().canvas().Image());
    replay.Form_Load();
    replay.Form_Resize(400, 400);
    replay.mnuLINEd_Click();
    replay.Form_MouseDown(kLeftButton, 0, 100, 300);
    replay.Form_MouseMove(kLeftButton, 0, 160, 340);
    for (int i = 0; i < 40; ++i) replay.tmrCALL_Timer();
    const std::vector<std::uint32_t> predicted = replay.canvas().Image().pixels;
    QVERIFY(predicted != window->form().canvas().Image().pixels);

    action("mnuLINEd")->trigger();
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(canvas(), QPoint(160, 340));
    QTRY_VERIFY_WITH_TIMEOUT(window->form().canvas().Image().pixels == predicted, 10000);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(160, 340));
    QVERIFY(state().blnMODIFIED);

    // What the widget shows is the canvas itself (sampled once per canvas pixel on
    // a high-density screen).
    QImage shown = canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    const Bitmap image = window->form().canvas().Image();
    QCOMPARE(shown.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::FastTransformation), wrapBitmap(image).copy(0, 0, 400, 400));
  }

  // Where the toolkit draws the title bar itself (Wayland), a new title shows
  // only with the window's next frame: a new title asks for one, though nothing
  // else in the window changes.
  void aNewTitleAsksForAFrame() {
    struct UpdateCounter : QObject {
      int requests = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) ++requests;
        return false;
      }
    } counter;
    window->installEventFilter(&counter);
    window->windowHandle()->installEventFilter(&counter);
    QCoreApplication::processEvents();  // whatever the start asked for is done
    counter.requests = 0;
    QTest::keyClick(canvas(), Qt::Key_9);  // 90 steps: the title alone changes
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane - 90 : 5"));
    QTRY_VERIFY(counter.requests > 0);
  }

  // Run with QT_SCALE_FACTOR=2 as well: each canvas pixel is then a 2 x 2 block of
  // one colour on screen, never a blend of its neighbours.
  void canvasStaysCrispOnHighDensityScreens() {
    const qreal ratio = canvas()->devicePixelRatioF();
    if (ratio == 1) QSKIP("a screen of normal density");
    QCOMPARE(ratio, std::round(ratio));
    const int k = static_cast<int>(ratio);
    frmMAIN& form = window->form();  // a stroke of the wide brush
    form.mnuLINEb_Click();
    form.Form_MouseDown(kLeftButton, 0, 10, 20);
    form.Form_MouseMove(kLeftButton, 0, 200, 35);
    for (int i = 0; i < 20; ++i) form.tmrCALL_Timer();
    form.Form_MouseUp(kLeftButton, 0, 200, 35);
    canvas()->showChanges();
    const QImage shown = canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(400 * k, 400 * k));
    const Bitmap image = window->form().canvas().Image();
    const QImage canvasImage = wrapBitmap(image);
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x)
        for (int d = 0; d < k * k; ++d)
          if (shown.pixel(x * k + d % k, y * k + d / k) != canvasImage.pixel(x, y))
            QFAIL(qPrintable(QString("canvas pixel (%1, %2) is not shown as a whole block").arg(x).arg(y)));
  }

  // A very wide, then a very tall window: the canvas stays within its budget,
  // what lies past it shows the back colour, and drawing goes on.
  void extremeWindowShapesKeepTheCanvasBounded() {
    const Canvas& c = window->form().canvas();
    for (const QSize size : {QSize(20000, 400), QSize(400, 20000)}) {
      canvas()->resize(size);
      QVERIFY(std::int64_t{c.width()} * c.height() <= Canvas::kMaxPixels);
      QVERIFY(c.width() >= 400 && c.height() >= 400);
    }
    QVERIFY(c.width() < 20000 || c.height() < 20000);
    const QImage past = canvas()->grab(QRect(c.width() > 1000 ? 300 : c.width() + 10, 19990, 20, 10)).toImage();
    QCOMPARE(past.pixel(5, 5), qRgb(255, 255, 255));
    const auto patch = [&] {  // where the pen goes
      std::vector<std::uint32_t> pixels;
      for (int y = 95; y < 135; ++y)
        for (int x = 95; x < 155; ++x) pixels.push_back(c.pixel(x, y));
      return pixels;
    };
    const std::vector<std::uint32_t> before = patch();
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(canvas(), QPoint(150, 130));
    QTRY_VERIFY(patch() != before);
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(150, 130));
  }

  // The window grows no larger than the canvas can be: its client area stays
  // within the canvas's budget however large it is asked to be.
  void theWindowIsNoLargerThanTheCanvasCanBe() {
    window->resize(32767, 32767);
    QTRY_VERIFY(canvas()->width() > 4000);
    QVERIFY(std::int64_t{canvas()->width()} * canvas()->height() <= Canvas::kMaxPixels);
  }

  // A menu shortcut's keystroke goes to its command only: one undo, one toggle.
  void shortcutsActOncePerPress() {
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(state().blnBUFSEL);
    QVERIFY(state().blnMODIFIED);
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(window->form().Checked(MenuItem::mnuEDITERS));
    QVERIFY(action("mnuEDITERS")->isChecked());
    QTest::keyClick(canvas(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!window->form().Checked(MenuItem::mnuEDITERS));
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane - 5 : 5"));
  }

  void keysAndButtonsRewriteTheTitle() {
    struct Step {
      std::function<void()> act;
      QString title;
    };
    const QPoint at(50, 50);
    const QList<Step> steps = {
        {[&] { QTest::keyClick(canvas(), Qt::Key_Up); }, "Mirvane - 6 : 5"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_Left); }, "Mirvane - 6 : 4"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_9); }, "Mirvane - 90 : 4"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, "Mirvane - 90 : 4"},  // no stroke
        {[&] { QTest::mousePress(canvas(), Qt::LeftButton, {}, at); }, "Mirvane - 90 : 4"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, "Mirvane - 90 : 4 - PAUSE"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, "Mirvane - 90 : 4"},
        {[&] { QTest::mousePress(canvas(), Qt::RightButton, {}, at); }, "Mirvane - 90 : 4 - PAUSE"},
        {[&] { QTest::mouseRelease(canvas(), Qt::RightButton, {}, at); }, "Mirvane - 90 : 4"},
        {[&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, "Mirvane - 90 : 4 - PAUSE"},
        {[&] { QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at); }, "Mirvane - 90 : 4"},
    };
    for (const Step& s : steps) {
      s.act();
      QCOMPARE(window->windowTitle(), s.title);
    }
  }

  // The tick timer runs only while the pen draws and the chase runs, so nothing
  // wakes the program at rest; the core's timer state, which is the pause and
  // shows in the title, is exactly as before.
  void tickTimerRunsOnlyWhileThePenDraws() {
    QVERIFY(tickTimer());
    struct Step {
      const char* what;
      std::function<void()> act;
      bool chaseRuns;  // the core's timer
      bool ticking;    // the shell's timer
    };
    const QPoint at(60, 60);
    const QList<Step> steps = {
        {"at rest", [] {}, true, false},
        {"right press at rest", [&] { QTest::mousePress(canvas(), Qt::RightButton, {}, at); }, false, false},
        {"right release", [&] { QTest::mouseRelease(canvas(), Qt::RightButton, {}, at); }, true, false},
        {"left press", [&] { QTest::mousePress(canvas(), Qt::LeftButton, {}, at); }, true, true},
        {"Esc", [&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, false, false},
        {"Esc again", [&] { QTest::keyClick(canvas(), Qt::Key_Escape); }, true, true},
        {"right press", [&] { QTest::mousePress(canvas(), Qt::RightButton, {}, at); }, false, false},
        {"right release", [&] { QTest::mouseRelease(canvas(), Qt::RightButton, {}, at); }, true, true},
        {"Esc, then a middle click", [&] {
           QTest::keyClick(canvas(), Qt::Key_Escape);
           QTest::mouseClick(canvas(), Qt::MiddleButton, {}, at);
         }, true, true},
        {"left release", [&] { QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at); }, true, false},
        {"eraser on, left press", [&] {
           action("mnuEDITERS")->trigger();
           QTest::mousePress(canvas(), Qt::LeftButton, {}, at);
         }, true, false},
        {"left release", [&] { QTest::mouseRelease(canvas(), Qt::LeftButton, {}, at); }, true, false},
        {"eraser off, left press, Clear all asked", [&] {
           action("mnuEDITERS")->trigger();
           QTest::mousePress(canvas(), Qt::LeftButton, {}, at);
           action("mnuEDITCLR")->trigger();  // answered No
         }, true, true},
    };
    for (const Step& s : steps) {
      s.act();
      QVERIFY2(window->form().tmrCALL().Enabled == s.chaseRuns, s.what);
      QVERIFY2(tickTimer()->isActive() == s.ticking, s.what);
      QVERIFY2(window->windowTitle().endsWith(" - PAUSE") == !s.chaseRuns, s.what);
    }
  }

  // A release during a stroke enables a timer that already runs: its phase is
  // kept, so quick clicks cannot hold the pen still.
  void buttonReleasesKeepTheTickPhase() {
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(tickTimer()->isActive());
    QThread::msleep(15);  // no events meanwhile, so no tick either
    const int remaining = tickTimer()->remainingTime();
    QVERIFY(remaining < 50);
    QTest::mouseClick(canvas(), Qt::MiddleButton, {}, QPoint(100, 100));
    QVERIFY(tickTimer()->isActive());
    QVERIFY2(tickTimer()->remainingTime() <= remaining, "the timer was restarted");
  }

  // Held with Ctrl, Alt or Meta, a key types no character: digits and Esc do
  // nothing then. The arrows act with any modifier, and Shift or the keypad
  // leave a digit a digit.
  void chordsTypeNoDigitOrEsc_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<QString>("title");
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << "Mirvane - 5 : 5";
    QTest::newRow("Alt+5") << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::AltModifier) << false << "Mirvane - 5 : 5";
    QTest::newRow("Meta+9") << int(Qt::Key_9) << Qt::KeyboardModifiers(Qt::MetaModifier) << false << "Mirvane - 5 : 5";
    QTest::newRow("Ctrl+3 while drawing") << int(Qt::Key_3) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
                                          << "Mirvane - 5 : 5";
    QTest::newRow("Ctrl+Esc while drawing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                            << true << "Mirvane - 5 : 5";
    QTest::newRow("Alt+Esc while drawing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::AltModifier) << true
                                           << "Mirvane - 5 : 5";
    QTest::newRow("Shift+Esc while drawing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                             << true << "Mirvane - 5 : 5 - PAUSE";
    QTest::newRow("keypad 2") << int(Qt::Key_2) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false
                              << "Mirvane - 20 : 5";
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
                             << "Mirvane - 6 : 5";
    QTest::newRow("Shift+Left") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false
                                << "Mirvane - 5 : 4";
  }
  void chordsTypeNoDigitOrEsc() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, drawing);
    QFETCH(QString, title);
    if (drawing) QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(80, 80));
    QTest::keyClick(canvas(), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(window->windowTitle(), title);
    QCOMPARE(state().lngSTEPS, title.section(' ', 2, 2).toInt());
  }

  // The window is centred on the whole screen by its outer frame.
  void opensCentredByItsOuterFrame() {
    const QRect screen = window->screen()->geometry();
    const QRect frame = window->frameGeometry();
    if (frame.width() > screen.width() || frame.height() > screen.height())
      QSKIP("the window is larger than this screen, which may keep it on the screen");
    QVERIFY2(std::abs(2 * frame.left() + frame.width() - 2 * screen.left() - screen.width()) <= 1 &&
                 std::abs(2 * frame.top() + frame.height() - 2 * screen.top() - screen.height()) <= 1,
             qPrintable(placement(frame, screen)));
  }

  // The whole frame, title bar and menus included, is on the screen, whether the
  // designed window fits it or has to shrink.
  void staysOnTheScreen() {
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY2(area.contains(frame), qPrintable(placement(frame, area)));
    QVERIFY(window->frameGeometry() != window->geometry());  // the frame is known
  }

  // F10 opens the first menu, as in the desktop's other programs.
  void f10OpensTheFirstMenu() {
    QTest::keyClick(canvas(), Qt::Key_F10);
    QTRY_COMPARE(QApplication::activePopupWidget(), window->findChild<QMenu*>("mnuFILE"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  }

  // What a screen reader says: the canvas by its name, and which brush of the
  // four, one exclusive group, is chosen.
  void accessibility() {
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(canvas());
    QVERIFY(area);
    QCOMPARE(area->text(QAccessible::Name), QStringLiteral("描画領域"));
    QVERIFY(!area->text(QAccessible::Description).isEmpty());
    QActionGroup* group = action("mnuLINEa")->actionGroup();
    QVERIFY(group && group->isExclusive());
    for (const char* name : {"mnuLINEa", "mnuLINEb", "mnuLINEC", "mnuLINEd"})
      QCOMPARE(window->findChild<QAction*>(name)->actionGroup(), group);
    QCOMPARE(group->actions().size(), 4);
    QCOMPARE(group->checkedAction(), action("mnuLINEa"));
    action("mnuLINEC")->trigger();
    QCOMPARE(group->checkedAction(), action("mnuLINEC"));
    QCOMPARE(state().lngBRUSH, 2);
  }

  // A theme that gives menus, message boxes or the file dialogs' lists fonts of
  // their own does not change them: the window's font is everyone's.
  void oneFontForMenusAndDialogs() {
    delete window;
    QApplication::setFont(QFont("Sans", 20), "QMenu");
    QApplication::setFont(QFont("Sans", 22), "QMessageBox");
    QApplication::setFont(QFont("Sans", 24), "QAbstractItemView");
    window = new MainWindow(QtPlatform::maker(*dialogs));
    const QFont font = window->menuBar()->font();
    QCOMPARE(font.pointSize(), 9);
    QCOMPARE(window->findChild<QMenu*>("mnuFILE")->font(), font);
    QCOMPARE(QMessageBox().font(), font);
    QCOMPARE(QTreeView().font(), font);
  }

  // While a command works the hourglass shows over the window, although the
  // window, holding its input, is disabled; a message box shown meanwhile has
  // the arrow.
  void hourglassWhileACommandHoldsInput() {
    QtPlatform platform(*window, *dialogs);
    const auto shape = [] {
      return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::BitmapCursor;
    };
    platform.setInputEnabled(false);
    platform.setBusy(true);
    QVERIFY(!window->isEnabled());
    QCOMPARE(shape(), Qt::WaitCursor);
    Qt::CursorShape overTheBox = Qt::BitmapCursor;
    dialogs->whileWarning = [&](QWidget*) { overTheBox = shape(); };
    platform.MsgBox("ファイルが開けません", kStyleOkWarning, "Mirvane");
    QCOMPARE(overTheBox, Qt::ArrowCursor);
    QCOMPARE(shape(), Qt::WaitCursor);
    platform.setBusy(false);
    platform.setInputEnabled(true);
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  // A tick repaints the box around the pixels it drew, never the whole canvas.
  void aTickRepaintsOnlyWhatItDrew() {
    dialogs->answers = {Dialogs::Answer::Yes};
    action("mnuEDITCLR")->trigger();  // every pixel the pen stamps now changes
    canvas()->repaint();
    PaintRecorder recorder(window->form(), window->form().canvas().Image());
    canvas()->installEventFilter(&recorder);
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(canvas(), QPoint(260, 230));
    QTRY_VERIFY(!recorder.painted.isEmpty());
    canvas()->removeEventFilter(&recorder);
    QVERIFY(!recorder.changed.first().isEmpty());
    QCOMPARE(recorder.painted.first().boundingRect(), recorder.changed.first());
  }

  // Losing and regaining the focus, and the window going inactive and active
  // again, change nothing on the canvas, so nothing of it is repainted.
  void aFocusChangeRepaintsNothing() {
    canvas()->repaint();
    PaintRecorder recorder(window->form(), window->form().canvas().Image());
    canvas()->installEventFilter(&recorder);
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    canvas()->clearFocus();
    canvas()->setFocus();
    QTRY_VERIFY(canvas()->hasFocus());
    // A repaint asked for now is the next paint: any repaint the focus changes
    // asked for would have come before it.
    canvas()->update(0, 0, 1, 1);
    QTRY_VERIFY(!recorder.painted.isEmpty());
    canvas()->removeEventFilter(&recorder);
    QCOMPARE(recorder.painted.first(), QRegion(0, 0, 1, 1));
  }

  void closingAChangedCanvasAnsweredNoKeepsEverything() {
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(20, 20));
    const std::vector<std::uint32_t> pixels = window->form().canvas().Image().pixels;
    dialogs->answers = {Dialogs::Answer::No};
    QVERIFY(!window->close());
    QCOMPARE(dialogs->asked, QStringList{"Mirvane|終了 - よろしいですか?"});
    QVERIFY(window->isVisible());
    QVERIFY(state().blnMODIFIED);
    QCOMPARE(window->form().canvas().Image().pixels, pixels);

    dialogs->answers = {Dialogs::Answer::No};
    action("mnuFILEEXIT")->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(dialogs->asked.size(), 2);
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
