// The About window and the addresses its links and the Help menu open.
#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <vector>

#include "dialogs/dialogs.h"
#include "window/aboutwindow.h"
#include "window/fonts.h"
#include "window/links.h"

Q_DECLARE_METATYPE(Link)

namespace {

// Catches what QDesktopServices hands to the handler of a scheme.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> urls;

 public slots:
  void open(const QUrl& url) { urls.push_back(url); }
};

QString linkName(Link link) {
  switch (link) {
    case Link::Manual:
      return QStringLiteral("Manual");
    case Link::HomePage:
      return QStringLiteral("HomePage");
    case Link::Mail:
      return QStringLiteral("Mail");
  }
  return {};
}

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

 private:
  std::vector<Link> opened_;

  template <typename T = QWidget>
  static T* control(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control named %s", name);
    return widget;
  }

  // A mail address for the windows whose mail label must be a link, whatever the
  // build was configured with.
  static inline const QString kMail = QStringLiteral("someone@mail.test");

  std::unique_ptr<AboutWindow> makeWindow(QWidget* parent = nullptr, const QString& mail = kMail) {
    return std::make_unique<AboutWindow>(parent, [this](Link link) { opened_.push_back(link); }, mail);
  }

 private slots:
  void init() { opened_.clear(); }

  void texts() {
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Mirvane のﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(control<QLabel>(*window, "lblTitle")->text(), QStringLiteral("Mirvane ver." MIRVANE_VERSION "b"));
    QCOMPARE(control<QPushButton>(*window, "cmdOK")->text(), QStringLiteral("OK"));

    const QString mail = control<QLabel>(*window, "lblname")->text();
    QVERIFY2(QRegularExpression(QStringLiteral("^someone@mail\\.test  20\\d\\d\\.(0[1-9]|1[0-2])$")).match(mail).hasMatch(),
             qPrintable(mail));
  }

  // Without a mail address the label holds the release month alone and is plain
  // text: no link colour, underline or hand, and a click opens nothing.
  void mailLabelWithoutAnAddress() {
    auto window = makeWindow(nullptr, QString());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QLabel* label = control<QLabel>(*window, "lblname");
    QVERIFY2(QRegularExpression(QStringLiteral("^20\\d\\d\\.(0[1-9]|1[0-2])$")).match(label->text()).hasMatch(),
             qPrintable(label->text()));
    QCOMPARE(label->text(), aboutMailText(QString()));
    QCOMPARE(label->geometry(), QRect(0, 52, 282, 13));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(!label->font().underline());
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(opened_.empty());
    // The home page stays a link.
    QTest::mouseClick(control<QLabel>(*window, "lblHP"), Qt::LeftButton);
    QCOMPARE(opened_, std::vector<Link>{Link::HomePage});
  }

  void labelTexts_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("homePage");
    QTest::newRow("nothing configured") << "" << "2026.12" << "付属の説明書";
    QTest::newRow("configured") << "https://mirvane.test/" << "https://mirvane.test/  2026.12"
                                << "https://mirvane.test/";
  }

  void labelTexts() {
    QFETCH(QString, configured);
    QFETCH(QString, mail);
    QFETCH(QString, homePage);
    QCOMPARE(aboutMailText(configured), mail);
    QCOMPARE(homePageText(configured), homePage);
  }

  void controlGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");
    // The design in twips, divided by 15.
    QTest::newRow("imgICON") << "imgICON" << QRect(16, 12, 32, 32);
    QTest::newRow("lblTitle") << "lblTitle" << QRect(68, 20, 133, 21);
    QTest::newRow("lblname") << "lblname" << QRect(0, 52, 282, 13);
    QTest::newRow("lblHP") << "lblHP" << QRect(0, 68, 281, 14);
    QTest::newRow("cmdOK") << "cmdOK" << QRect(99, 88, 87, 21);
  }

  void controlGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    auto window = makeWindow();
    window->show();
    QCOMPARE(control(*window, qPrintable(name))->geometry(), pixels);
  }

  void fixedDialogFrame() {
    auto window = makeWindow();
    window->show();
    QCOMPARE(window->size(), QSize(284, 113));
    QCOMPARE(window->minimumSize(), QSize(284, 113));
    QCOMPARE(window->maximumSize(), QSize(284, 113));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(window->windowType(), Qt::Dialog);
  }

  void icon() {
    auto window = makeWindow();
    const QPixmap shown = control<QLabel>(*window, "imgICON")->pixmap();
    const QImage expected(QStringLiteral(":/icon-32.png"));
    QVERIFY(!expected.isNull());
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, 32));
    // On a screen of double density the 64 px drawing, not the 32 px one enlarged.
    const qreal ratio = window->devicePixelRatioF();
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QImage drawing(ratio > 1 ? QStringLiteral(":/icon-64.png") : QStringLiteral(":/icon-32.png"));
    drawing.setDevicePixelRatio(ratio);
    QCOMPARE(shown.size(), drawing.size());
    // Compared premultiplied, as a pixmap keeps its pixels: the 64 px drawing has
    // soft, partly transparent edges.
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

  void fonts() {
    uiFont();
    uiFont();
    const QStringList substitutes = QFont::substitutes(QStringLiteral("ＭＳ Ｐゴシック"));
    // Qt keeps the names in lower case.
    QCOMPARE(substitutes.first().toLower(), QStringLiteral("ipapgothic"));
    QCOMPARE(QStringList(substitutes).removeDuplicates(), 0);

    auto window = makeWindow();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window.get());
    // Each asks for the window font: the installed gothics by name, then the
    // window's own family.
    for (QWidget* widget : widgets) {
      QCOMPARE(widget->font().families().last(), QStringLiteral("ＭＳ Ｐゴシック"));
      QCOMPARE(widget->font().families().first().toLower(), QStringLiteral("ipapgothic"));
      QCOMPARE(widget->font().pointSize(), 9);
    }
    // The family name stands for an installed gothic that has the window's glyphs.
    const QFont font = window->font();
    QVERIFY2(substitutes.contains(QFontInfo(font).family(), Qt::CaseInsensitive), qPrintable(QFontInfo(font).family()));
    const QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("のﾊﾞｰｼﾞｮﾝ情報")) QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));

    QVERIFY(!control<QLabel>(*window, "lblTitle")->font().underline());
    QVERIFY(!control(*window, "cmdOK")->font().underline());
  }

  void colours() {
    auto window = makeWindow();
    QCOMPARE(control(*window, "lblTitle")->palette().color(QPalette::WindowText), QColor(Qt::black));
    for (const char* name : {"lblname", "lblHP"})
      QCOMPARE(control(*window, name)->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));
  }

  void linkLabels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Link>("link");
    QTest::newRow("lblname") << "lblname" << Link::Mail;
    QTest::newRow("lblHP") << "lblHP" << Link::HomePage;
  }

  void linkLabels() {
    QFETCH(QString, name);
    QFETCH(Link, link);
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QLabel* label = control<QLabel>(*window, qPrintable(name));

    QVERIFY(label->font().underline());

    const QCursor cursor = label->cursor();
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    QCOMPARE(cursor.pixmap().size(), QSize(32, 32));
    QCOMPARE(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(QStringLiteral(":/hand-cursor.png")).convertToFormat(QImage::Format_ARGB32));

    QTest::mouseClick(label, Qt::RightButton);
    QVERIFY(opened_.empty());
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(opened_, (std::vector<Link>{link, link}));
    QVERIFY(window->isVisible());
  }

  void restOfWindowHasArrow() {
    auto window = makeWindow();
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    for (const char* name : {"imgICON", "lblTitle", "cmdOK"})
      QCOMPARE(control(*window, name)->cursor().shape(), Qt::ArrowCursor);
  }

  // The button has the focus; Tab reaches the home page and the mail address,
  // which Enter and Space open, and comes back to the button.
  void tabReachesTheLinks() {
    auto window = makeWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), control(*window, "cmdOK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(*window, "lblHP"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(*window, "lblname"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control(*window, "cmdOK"));
    QCOMPARE(opened_, (std::vector<Link>{Link::HomePage, Link::Mail}));
    QVERIFY(window->isVisible());
    for (const char* name : {"imgICON", "lblTitle"}) QCOMPARE(control(*window, name)->focusPolicy(), Qt::NoFocus);
  }

  // To assistive technology the two addresses are links, named by their text,
  // whose press action opens them.
  void linksAreLinksToAssistiveTechnology() {
    auto window = makeWindow();
    for (const auto& [name, link] : {std::pair{"lblHP", Link::HomePage}, std::pair{"lblname", Link::Mail}}) {
      QAccessibleInterface* label = QAccessible::queryAccessibleInterface(control(*window, name));
      QVERIFY(label);
      QCOMPARE(label->role(), QAccessible::Link);
      QCOMPARE(label->text(QAccessible::Name), control<QLabel>(*window, name)->text());
      QVERIFY(label->actionInterface());
      label->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      QCOMPARE(opened_.back(), link);
    }
  }

  // Under a dark theme every text can be read on the window: a contrast of at
  // least 4.5, taken from the colours each label is drawn with.
  void readableUnderADarkTheme_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("link");
    QTest::newRow("dark grey, pure blue links") << QColor(0x35, 0x35, 0x35) << QColor(0xEE, 0xEE, 0xEE)
                                                << QColor(0x00, 0x00, 0xFF);
    QTest::newRow("slate, a theme's dim blue links") << QColor(0x31, 0x36, 0x3B) << QColor(0xEF, 0xF0, 0xF1)
                                                     << QColor(0x1D, 0x99, 0xF3);
    QTest::newRow("black, readable links") << QColor(Qt::black) << QColor(Qt::white) << QColor(0x8A, 0xB4, 0xF8);
  }
  void readableUnderADarkTheme() {
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(QColor, link);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Link, link);
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    const auto luminance = [](const QColor& c) {
      const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const QString& mail : {kMail, QString()}) {
      auto about = makeWindow(nullptr, mail);
      const QColor back = about->palette().color(about->backgroundRole());
      for (const char* name : {"lblTitle", "lblname", "lblHP"}) {
        QWidget* label = control(*about, name);
        const QColor fore = label->palette().color(label->foregroundRole());
        const double a = luminance(fore), b = luminance(back);
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(ratio >= 4.5, qPrintable(QString("%1: %2 on %3, %4:1").arg(name, fore.name(), back.name()).arg(ratio)));
      }
      // A link stays a link colour where the theme's own can be read.
      if (!mail.isEmpty() && QTest::currentDataTag() == QByteArray("black, readable links"))
        QCOMPARE(control(*about, "lblHP")->palette().color(QPalette::WindowText), link);
    }
  }

  void closing_data() {
    QTest::addColumn<int>("key");  // 0: a click on OK
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << 0 << int(QDialog::Accepted);
    QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
  }

  void closing() {
    QFETCH(int, key);
    QFETCH(int, result);
    auto window = makeWindow();
    window->setResult(-1);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (key == 0)
      QTest::mouseClick(control(*window, "cmdOK"), Qt::LeftButton);
    else
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), result);
    QVERIFY(opened_.empty());
  }

  // Through the real modal path, twice: each time the window comes up centred on
  // its parent with the same title, and OK ends the modal loop.
  void openedTwiceFromTheMainWindow() {
    // Small enough to lie well inside the screen at any scale, since a dialog is
    // kept on the screen before it is centred.
    QWidget parent;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    parent.setGeometry(screen.x() + 20, screen.y() + 20, 320, 200);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QStringList titles;
    QList<QPoint> offsets;
    QList<bool> modal, closedByOk;
    QtDialogs dialogs;
    for (int i = 0; i < 2; ++i) {
      // Only looks and clicks: a check failing in here would leave the modal loop
      // running, so the checks come after it.
      QTimer::singleShot(0, this, [&] {
        AboutWindow* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* about = qobject_cast<AboutWindow*>(top); about != nullptr && about->isVisible()) window = about;
        if (window == nullptr) return;
        modal << (window == QApplication::activeModalWidget());
        titles << control<QLabel>(*window, "lblTitle")->text();
        offsets << window->frameGeometry().center() - parent.frameGeometry().center();
        QTest::mouseClick(control(*window, "cmdOK"), Qt::LeftButton);
        closedByOk << !window->isVisible();
        if (window->isVisible()) window->reject();
      });
      dialogs.about(&parent, [this](Link link) { opened_.push_back(link); });
      QCOMPARE(titles.size(), i + 1);
    }
    QCOMPARE(titles, QStringList(2, QStringLiteral("Mirvane ver." MIRVANE_VERSION "b")));
    QCOMPARE(modal, (QList<bool>{true, true}));
    QCOMPARE(closedByOk, (QList<bool>{true, true}));
    for (const QPoint& offset : offsets)
      QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
  }

  // The label never shows where the program lies on this machine.
  void homePageLabel() {
    auto window = makeWindow();
    QLabel* label = control<QLabel>(*window, "lblHP");
    const QString configured = configuredAddress(Link::HomePage);
    if (configured.isEmpty()) {
      QCOMPARE(label->text(), QStringLiteral("付属の説明書"));
      QCOMPARE(label->toolTip(), QString());
      QVERIFY(linkAddress(Link::HomePage).isLocalFile());
    } else {
      QCOMPARE(label->toolTip(), configured);
      QCOMPARE(QUrl::fromUserInput(homePageText()), linkAddress(Link::HomePage));
    }
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
  }

  void installedPages_data() {
    QTest::addColumn<Link>("link");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("Manual") << Link::Manual << "manual.html";
    QTest::newRow("HomePage") << Link::HomePage << "index.html";
  }

  void installedPages() {
    QFETCH(Link, link);
    QFETCH(QString, fileName);
    if (!configuredAddress(link).isEmpty()) QSKIP("this build opens a configured address instead");
    const QUrl address = linkAddress(link);
    QVERIFY2(address.isLocalFile(), qPrintable(address.toString()));
    const QFileInfo page(address.toLocalFile());
    QVERIFY2(page.isFile(), qPrintable(page.filePath()));
    QCOMPARE(page.fileName(), fileName);
  }

  void pagesAreLookedUpInOrder() {
    const QStringList folders = docFolders();
    QCOMPARE(folders.first(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/mirvane"));
    // Run from the build folder, the pages of the source tree come next.
    QCOMPARE(folders.size(), 2);
    QVERIFY2(QFileInfo(QDir(folders.at(1)), "manual.html").isFile(), qPrintable(folders.at(1)));

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString empty = root.filePath("empty"), second = root.filePath("second"), third = root.filePath("third");
    for (const QString& folder : {empty, second, third}) QVERIFY(QDir().mkpath(folder));
    for (const QString& folder : {second, third}) {
      QFile page(QDir(folder).filePath("manual.html"));
      QVERIFY(page.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath(QDir(empty).filePath("index.html")));  // a folder is no page

    QCOMPARE(localPage("manual.html", {empty, second, third}), QUrl::fromLocalFile(QDir(second).filePath("manual.html")));
    QCOMPARE(localPage("manual.html", {third, second}), QUrl::fromLocalFile(QDir(third).filePath("manual.html")));
    // Found nowhere: where the program's own copy would be.
    QCOMPARE(localPage("index.html", {second, empty}), QUrl::fromLocalFile(QDir(second).filePath("index.html")));
  }

  // The mail link and the label of a window built as the program builds it.
  void mailAddress() {
    AboutWindow window(nullptr, [](Link) {});
    const QString configured = configuredAddress(Link::Mail);
    QCOMPARE(control<QLabel>(window, "lblname")->text(), aboutMailText(configured));
    const QUrl address = linkAddress(Link::Mail);
    if (configured.isEmpty()) {
      QVERIFY(address.isEmpty());
    } else {
      QCOMPARE(address.scheme(), QStringLiteral("mailto"));
      QCOMPARE(address.toString(), QStringLiteral("mailto:") + configured);
    }
  }

  // Each address is a URL the desktop's opener dispatches by its scheme.
  void addressesReachTheirOpener_data() {
    QTest::addColumn<Link>("link");
    for (const Link link : {Link::Manual, Link::HomePage, Link::Mail})
      QTest::newRow(qPrintable(linkName(link))) << link;
  }

  void addressesReachTheirOpener() {
    QFETCH(Link, link);
    const QUrl address = linkAddress(link);
    if (link == Link::Mail && configuredAddress(link).isEmpty()) QSKIP("this build names no mail address");
    QVERIFY(address.isValid());
    QVERIFY(!address.scheme().isEmpty());
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(address.scheme(), &catcher, "open");
    const bool handed = QDesktopServices::openUrl(address);
    QDesktopServices::unsetUrlHandler(address.scheme());
    QVERIFY(handed);
    QCOMPARE(catcher.urls, std::vector<QUrl>{address});
  }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
