// Whatever the system's language (the test runs under C and under German), the
// Open dialog lists a file's size, type and date, and a folder's type, in
// Japanese as the rest of the program speaks: the locale and Qt's texts are set
// up as main() sets them up.
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "dialogs/dialogs.h"
#include "startup/language.h"

class LocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void openDialogListsFilesInJapanese() {
    QTemporaryDir dir;
    QFile file(dir.filePath("picture.bmp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(&file, "BMP"));
    QCOMPARE(file.size(), 374);  // 54 bytes of headers, 10 rows of 32
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir("folder"));

    // Read the row as the dialog shows it, then close the dialog; give up after a
    // while, so that a row that never fills in fails here rather than hangs.
    QStringList cells;
    QString folderType;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      auto* view = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
      if (!view) return;
      const QAbstractItemModel* model = view->model();
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QString name = model->index(row, 0, view->rootIndex()).data().toString();
        if (name == "folder") folderType = model->index(row, 2, view->rootIndex()).data().toString();
        if (name != "picture.bmp") continue;
        cells.clear();
        for (int column = 1; column <= 3; ++column) cells << model->index(row, column, view->rootIndex()).data().toString();
      }
      if ((cells.size() == 3 && !cells[1].isEmpty() && !cells[2].isEmpty() && !folderType.isEmpty()) ||
          waited.elapsed() > 10000)
        dialog->reject();
    });
    poll.start(50);
    QtDialogs dialogs;
    QVERIFY(!dialogs.openFile(nullptr, dir.path(), {"すべてのﾌｧｲﾙ(*.*) (*)"}, 0));
    poll.stop();

    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells[0], QStringLiteral("374 バイト"));
    QVERIFY2(cells[1].contains(QStringLiteral("画像")), qPrintable(cells[1]));
    QCOMPARE(cells[2], QStringLiteral("2001/02/03 4:05"));
    QCOMPARE(folderType, QStringLiteral("フォルダ"));
  }
};

int main(int argc, char* argv[]) {
  useJapaneseLocale();
  QApplication app(argc, argv);
  installJapaneseTranslations();
  LocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "locale_test.moc"
