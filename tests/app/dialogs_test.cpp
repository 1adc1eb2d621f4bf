// The real dialogs, offscreen, each answered by a short repeating timer that waits
// for the modal dialog to appear and then acts on it as a user would.
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <functional>

#include "dialogs/dialogs.h"

namespace {

// Runs act on the next modal dialog as soon as it is shown. A check that fails
// inside act returns from it early and leaves the dialog open; the dialog is
// then closed here, so the test ends with that failure instead of waiting for
// an answer that never comes.
void whenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      const QPointer<QDialog> dialog = qobject_cast<QDialog*>(modal);
      act(modal);
      if (dialog && dialog->isVisible()) {
        if (!QTest::currentTestFailed()) QTest::qFail("the dialog was left open", __FILE__, __LINE__);
        dialog->reject();
      }
    }
  });
  timer->start();
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

  QtDialogs dialogs;
  QWidget owner;
  QTemporaryDir settings;

 private slots:
  void initTestCase() {
    // Qt's dialogs keep their column widths and folders in the user's settings:
    // these tests start from none and leave the user's alone.
    QVERIFY(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    owner.resize(300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
  }

  // Enter on the question answers No, the default; Yes must be chosen.
  void questionDefaultsToNo() {
    QString seen;
    whenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      seen = box->windowTitle() + "|" + box->text();
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
      QCOMPARE(box->parentWidget(), &owner);
      QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(dialogs.ask(&owner, "Mirvane", "終了 - よろしいですか?"), Dialogs::Answer::No);
    QCOMPARE(seen, QStringLiteral("Mirvane|終了 - よろしいですか?"));

    whenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    QCOMPARE(dialogs.ask(&owner, "Mirvane", "全消去 - よろしいですか?"), Dialogs::Answer::Yes);
  }

  void warningHasTheWarningIconAndOk() {
    bool seen = false;
    whenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      QCOMPARE(box->icon(), QMessageBox::Warning);
      QCOMPARE(box->standardButtons(), QMessageBox::Ok);
      seen = true;
      box->button(QMessageBox::Ok)->click();
    });
    dialogs.warn(&owner, "Mirvane", "ファイルが開けません");
    QVERIFY(seen);
  }

  // The rows read as their descriptions, the chosen row is preselected, the
  // dialog starts in the given folder, and a typed name need not exist.
  void openDialogShowsItsRowsAndReturnsTheTypedName() {
    QTemporaryDir dir;
    const QStringList rows = {"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp) (*.bmp)", "GIF(*.gif) (*.gif)", "JPEG(*.jpg) (*.jpg)",
                              "すべてのﾌｧｲﾙ(*.*) (*)"};
    QStringList shown;
    QString selected, folder;
    Qt::WindowModality modality = Qt::NonModal;
    whenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog);
      auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
      QVERIFY(types);
      for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
      selected = types->currentText();
      folder = dialog->directory().absolutePath();
      modality = dialog->windowModality();
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));  // the rows read the same on every desktop
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText("まだない.gif");
      QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto file = dialogs.openFile(&owner, dir.path(), rows, 1);
    QCOMPARE(shown, QStringList({"Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "GIF(*.gif)", "JPEG(*.jpg)", "すべてのﾌｧｲﾙ(*.*)"}));
    QCOMPARE(selected, QStringLiteral("GIF(*.gif)"));
    QCOMPARE(folder, QDir(dir.path()).absolutePath());
    QCOMPARE(modality, Qt::WindowModal);
    QVERIFY(file.has_value());
    QCOMPARE(*file, QDir(dir.path()).filePath("まだない.gif"));

    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!dialogs.openFile(&owner, dir.path(), rows, 0).has_value());
  }

  // The save dialog is Qt's own, modal to the window, with PNG first. A name typed
  // without an ending gets the chosen row's, so the dialog can ask before a file
  // of that name is replaced; the row comes back with the name.
  void saveDialogAddsTheChosenRowsEnding() {
    QTemporaryDir dir;
    const QStringList rows = {"PNG(*.png) (*.png)", "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp) (*.bmp)", "JPEG(*.jpg) (*.jpg *.jpeg)"};
    const QStringList endings = {"png", "bmp", "jpg"};
    struct Case {
      int row;           // preselected
      int choose;        // chosen by the user, -1 to keep
      QString typed;
      QString returned;
    } cases[] = {{0, -1, "絵", "絵.png"}, {0, 2, "photo", "photo.jpg"}, {2, 1, "map", "map.bmp"},
                 {0, 2, "kept.png", "kept.png"}};
    for (const Case& c : cases) {
      QStringList shown;
      QString preselected;
      bool nonNative = false, saving = false;
      Qt::WindowModality modality = Qt::NonModal;
      whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
        preselected = types->currentText();
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        modality = dialog->windowModality();
        if (c.choose >= 0) {  // as a user's choice does
          types->setCurrentIndex(c.choose);
          emit types->activated(c.choose);
          emit types->textActivated(types->currentText());
        }
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(c.typed);
        QMetaObject::invokeMethod(dialog, "accept");
      });
      const auto chosen = dialogs.saveFile(&owner, dir.path(), rows, c.row, endings);
      QCOMPARE(shown, QStringList({"PNG(*.png)", "Windowsﾋﾞｯﾄﾏｯﾌﾟ(*.bmp)", "JPEG(*.jpg)"}));
      QCOMPARE(preselected, shown[c.row]);
      QVERIFY(nonNative && saving);
      QCOMPARE(modality, Qt::WindowModal);
      QVERIFY(chosen.has_value());
      QCOMPARE(chosen->path, QDir(dir.path()).filePath(c.returned));
      QCOMPARE(chosen->filter, c.choose >= 0 ? c.choose : c.row);
    }
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!dialogs.saveFile(&owner, dir.path(), rows, 0, endings).has_value());
  }

  // The custom colours go in before the dialog opens and come back after it,
  // whether it ends with OK or Cancel.
  void colourDialogCarriesTheCustomColours() {
    std::array<QColor, 16> custom;
    custom.fill(Qt::white);
    custom[0] = QColor(10, 20, 30);
    QColor initial;
    whenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QColorDialog*>(w);
      QVERIFY(dialog);
      QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
      initial = dialog->currentColor();
      QCOMPARE(QColorDialog::customColor(0), QColor(10, 20, 30));
      QColorDialog::setCustomColor(5, QColor(1, 2, 3));  // as the user's "add" does
      dialog->setCurrentColor(QColor(200, 100, 50));
      dialog->accept();
    });
    const auto chosen = dialogs.chooseColour(&owner, QColor(0, 0, 255), custom);
    QCOMPARE(initial, QColor(0, 0, 255));
    QCOMPARE(chosen, std::optional<QColor>(QColor(200, 100, 50)));
    QCOMPARE(custom[5], QColor(1, 2, 3));
    QCOMPARE(custom[0], QColor(10, 20, 30));

    custom[5] = Qt::white;
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    QVERIFY(!dialogs.chooseColour(&owner, QColor(0, 0, 255), custom).has_value());
    QCOMPARE(custom[5], QColor(Qt::white));
  }

  // The open dialog's size and type columns show their texts whole, in Japanese
  // as the program shows them.
  void fileColumnsHaveRoom() {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const auto& [name, bytes] : {std::pair{"large.bmp", 120'000}, std::pair{"small.png", 900},
                                      std::pair{"photo.jpeg", 1'048'000}}) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(bytes, 'x'));
    }
    QStringList cut;
    int rows = 0;
    whenModal([&](QWidget* w) {
      auto* view = w->findChild<QTreeView*>("treeView");
      QVERIFY(view);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      const QAbstractItemModel* model = view->model();
      QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
      rows = model->rowCount(view->rootIndex());
      const QFontMetrics metrics(view->font());
      for (int row = 0; row < rows; ++row)
        for (const int column : {1, 2}) {
          const QString text = model->index(row, column, view->rootIndex()).data().toString();
          if (metrics.horizontalAdvance(text) + 8 > view->header()->sectionSize(column)) cut << text;
        }
      qobject_cast<QDialog*>(w)->reject();
    });
    QVERIFY(!dialogs.openFile(&owner, dir.path(), {"すべてのﾌｧｲﾙ(*.*) (*)"}, 0).has_value());
    QCOMPARE(rows, 3);
    QVERIFY2(cut.isEmpty(), qPrintable("cut short: " + cut.join(", ")));
  }

  // Moved to with the arrow keys, a colour of the grid is taken by Enter as it is
  // by Space and then OK.
  void enterTakesTheFocusedColour() {
    std::array<QColor, 16> custom;
    custom.fill(Qt::white);
    const auto choose = [&](std::initializer_list<Qt::Key> keys) {
      whenModal([keys](QWidget* w) {
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (const Qt::Key key : keys) QTest::keyClick(QApplication::focusWidget(), key);
        if (w->isVisible()) qobject_cast<QDialog*>(w)->accept();
      });
      return dialogs.chooseColour(&owner, QColor(255, 0, 0), custom);
    };
    const auto bySpace = choose({Qt::Key_Right, Qt::Key_Down, Qt::Key_Space});
    const auto byEnter = choose({Qt::Key_Right, Qt::Key_Down, Qt::Key_Return});
    QVERIFY(bySpace.has_value());
    QVERIFY(*bySpace != QColor(255, 0, 0));
    QCOMPARE(byEnter, bySpace);
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
