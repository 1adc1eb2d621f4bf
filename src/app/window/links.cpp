// The addresses behind the Help menu and the About window's links.
#include "window/links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Beside a program that was built but not installed, the build writes this file,
// holding the folder of the pages in the source tree. Installing copies the
// program alone, so an installed program never looks outside its own prefix.
constexpr const char* kSourcePagesNote = "mirvane-source-pages";

}  // namespace

QString configuredAddress(Link link) {
  switch (link) {
    case Link::Manual:
      return QStringLiteral(MIRVANE_MANUAL_URL);
    case Link::HomePage:
      return QStringLiteral(MIRVANE_HOME_URL);
    case Link::Mail:
      return QStringLiteral(MIRVANE_MAIL);
  }
  return {};
}

QStringList docFolders() {
  // Without an application object there is no program folder to start from.
  if (QCoreApplication::instance() == nullptr) return {};
  const QDir programFolder(QCoreApplication::applicationDirPath());
  // MIRVANE_PAGES_FROM_PROGRAM is relative (../share/mirvane), never a path of the
  // machine the program was built on.
  QStringList folders{QDir::cleanPath(programFolder.filePath(QStringLiteral(MIRVANE_PAGES_FROM_PROGRAM)))};
  QFile note(programFolder.filePath(kSourcePagesNote));
  if (note.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString sourcePages = QString::fromUtf8(note.readAll()).trimmed();
    if (!sourcePages.isEmpty()) folders << sourcePages;
  }
  return folders;
}

QUrl localPage(const QString& fileName, const QStringList& folders) {
  for (const QString& folder : folders) {
    const QFileInfo page(QDir(folder), fileName);
    if (page.isFile()) return QUrl::fromLocalFile(page.absoluteFilePath());
  }
  if (folders.isEmpty()) return QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath());
  return QUrl::fromLocalFile(QFileInfo(QDir(folders.constFirst()), fileName).absoluteFilePath());
}

QUrl linkAddress(Link link) {
  const QString configured = configuredAddress(link);
  if (link == Link::Mail) return configured.isEmpty() ? QUrl() : QUrl(QStringLiteral("mailto:") + configured);
  if (!configured.isEmpty()) return QUrl(configured);
  return localPage(link == Link::Manual ? QStringLiteral("manual.html") : QStringLiteral("index.html"));
}
