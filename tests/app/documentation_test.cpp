// The pages that describe the program keep up with its menus: every menu and
// command of the real menu bar, as it reads on screen, and every shortcut, is in
// the man page and in the manual.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "fake_dialogs.h"
#include "platform/qtplatform.h"
#include "window/mainwindow.h"

namespace {

// A page of the source tree's resources folder, which the test is told of.
QString resourceText(const QString& path) {
  QFile file(qEnvironmentVariable("MIRVANE_RESOURCES") + '/' + path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A caption as it reads on screen: "&" marks the access key and is not shown.
QString shown(QString caption) { return caption.remove('&'); }

}  // namespace

class DocumentationTest : public QObject {
  Q_OBJECT

 private slots:
  void everyMenuCommandIsDescribed_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("man page") << "mirvane.1";
    QTest::newRow("manual") << "manual/manual.html";
  }
  void everyMenuCommandIsDescribed() {
    QFETCH(QString, page);
    const QString text = resourceText(page);
    QVERIFY2(!text.isEmpty(), qPrintable("cannot read " + page));
    FakeDialogs dialogs;
    MainWindow window(QtPlatform::maker(dialogs));
    QStringList missing;
    int commands = 0;
    for (QAction* menu : window.menuBar()->actions()) {
      if (!text.contains(shown(menu->text()))) missing << shown(menu->text());
      for (QAction* item : menu->menu()->actions()) {
        if (item->isSeparator()) continue;
        ++commands;
        if (!text.contains(shown(item->text()))) missing << shown(item->text());
        const QString shortcut = item->shortcut().toString(QKeySequence::PortableText);
        if (!shortcut.isEmpty() && !text.contains(shortcut)) missing << shortcut;
      }
    }
    QVERIFY(commands > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(page + " lacks " + missing.join(", ")));
  }
};

QTEST_MAIN(DocumentationTest)
#include "documentation_test.moc"
