// The real modal dialogs: message boxes, the open and save dialogs, the colour
// dialog and the About window, each modal to the main window.
#include "dialogs/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "window/aboutwindow.h"

Dialogs::Answer QtDialogs::ask(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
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
void prepare(QFileDialog& dialog, const QString& startFolder, const QStringList& filters, int selectedFilter) {
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(filters);
  if (selectedFilter >= 0 && selectedFilter < filters.size()) dialog.selectNameFilter(filters[selectedFilter]);
  dialog.setDirectory(startFolder);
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

std::optional<QColor> QtDialogs::chooseColour(QWidget* parent, QColor initial, std::array<QColor, 16>& custom) {
  // The dialog's custom colours are global to the process; ours belong to the run's
  // drawing state, so they are copied in before and back out after each use.
  for (int i = 0; i < static_cast<int>(custom.size()); ++i) QColorDialog::setCustomColor(i, custom[static_cast<std::size_t>(i)]);
  QColorDialog dialog(initial, parent);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  for (int i = 0; i < static_cast<int>(custom.size()); ++i) custom[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
  if (!accepted) return std::nullopt;
  return dialog.selectedColor();
}

void QtDialogs::about(QWidget* parent, const std::function<void(Link)>& openLink) {
  AboutWindow window(parent, openLink);
  window.exec();
}
