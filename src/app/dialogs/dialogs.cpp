// The real modal dialogs: message boxes, the open and save dialogs, the colour
// dialog and the About window, each modal to the main window.
#include "dialogs/dialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "window/aboutwindow.h"

Dialogs::Answer QtDialogs::ask(QWidget* parent, const QString& title, const QString& text, Answer byDefault) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(byDefault == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtDialogs::warn(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.exec();
}

namespace {

// Qt's own file dialog, the same on every desktop, modal to the main window. Each
// row carries its patterns in a trailing "(...)" that is matched but not shown,
// so the rows read exactly as their descriptions.
// The detail view's size and type columns are as wide as a large size and the
// longest picture type read, so that neither is cut short; the dialog grows by
// what they need beyond their own widths.
void giveColumnsRoom(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr) return;
  const QFontMetrics metrics(view->font());
  const int padding = 3 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) + 8;
  int typeWidth = metrics.horizontalAdvance(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment());
  for (const char* type : {"image/bmp", "image/gif", "image/jpeg", "image/png", "image/webp", "image/tiff"})
    typeWidth = std::max(typeWidth, metrics.horizontalAdvance(QMimeDatabase().mimeTypeForName(type).comment()));
  const int sizeWidth = metrics.horizontalAdvance(QLocale().formattedDataSize(1023 * 1024 + 999)) + padding;
  typeWidth += padding;
  QHeaderView* header = view->header();
  const int grown = std::max(0, sizeWidth - header->sectionSize(1)) + std::max(0, typeWidth - header->sectionSize(2));
  header->resizeSection(1, std::max(sizeWidth, header->sectionSize(1)));
  header->resizeSection(2, std::max(typeWidth, header->sectionSize(2)));
  dialog.resize(dialog.sizeHint().width() + grown, dialog.sizeHint().height());
}

void prepare(QFileDialog& dialog, const QString& startFolder, const QStringList& filters, int selectedFilter) {
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  if (selectedFilter >= 0 && selectedFilter < filters.size()) dialog.selectNameFilter(filters[selectedFilter]);
  dialog.setDirectory(startFolder);
  giveColumnsRoom(dialog);
}

// The row shown as given; with the patterns hidden, the dialog names it by its
// description alone.
int rowOf(const QStringList& filters, const QString& shown) {
  for (int i = 0; i < filters.size(); ++i)
    if (filters[i] == shown || filters[i].startsWith(shown + " (")) return i;
  return 0;
}

}  // namespace

std::optional<QString> QtDialogs::openFile(QWidget* parent, const QString& startFolder, const QStringList& filters,
                                           int selectedFilter) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist; loading will tell
  prepare(dialog, startFolder, filters, selectedFilter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

// A name typed without an ending gets the chosen row's before the dialog checks
// for an existing file, so it asks before replacing the file really written.
std::optional<Dialogs::SaveChoice> QtDialogs::saveFile(QWidget* parent, const QString& startFolder,
                                                       const QStringList& filters, int selectedFilter,
                                                       const QStringList& endings) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  prepare(dialog, startFolder, filters, selectedFilter);
  const auto chosenRow = [&] { return rowOf(filters, dialog.selectedNameFilter()); };
  dialog.setDefaultSuffix(endings.value(chosenRow()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, [&] { dialog.setDefaultSuffix(endings.value(chosenRow())); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return SaveChoice{dialog.selectedFiles().constFirst(), chosenRow()};
}

namespace {

// In the colour dialog's grids the arrow keys move the focus from colour to colour
// and Space chooses the focused one; Enter would take the colour chosen before.
// Enter chooses the focused colour first, then closes the dialog with it.
class EnterChoosesFocusedColour : public QObject {
 public:
  explicit EnterChoosesFocusedColour(QColorDialog& dialog) : QObject(&dialog) {
    for (QWidget* grid : dialog.findChildren<QWidget*>())
      if (grid->inherits("QWellArray")) grid->installEventFilter(this);
  }

  bool eventFilter(QObject* grid, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(grid, &space);
      }
    }
    return false;
  }
};

}  // namespace

std::optional<QColor> QtDialogs::chooseColour(QWidget* parent, QColor initial, std::array<QColor, 16>& custom) {
  // The dialog's custom colours are global to the process; ours belong to the run's
  // drawing state, so they are copied in before and back out after each use.
  for (int i = 0; i < static_cast<int>(custom.size()); ++i) QColorDialog::setCustomColor(i, custom[static_cast<std::size_t>(i)]);
  QColorDialog dialog(initial, parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  new EnterChoosesFocusedColour(dialog);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  for (int i = 0; i < static_cast<int>(custom.size()); ++i) custom[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
  if (!accepted) return std::nullopt;
  return dialog.selectedColor();
}

void QtDialogs::about(QWidget* parent, const std::function<void(Link)>& openLink) {
  AboutWindow window(parent, openLink);
  window.exec();
}
