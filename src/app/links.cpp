// The addresses behind the Help menu and the About window's links.
#include "links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The month this version was released, as the About window shows it.
constexpr const char* kReleaseMonth = "2026.12";

// Matches CMAKE_INSTALL_DOCDIR for the project name.
constexpr const char* kDocSubdir = "share/doc/Mirvane";

}  // namespace

QString configuredAddress(Link link) {
  switch (link) {
    case Link::Manual:
      return QStringLiteral(MIRVANE_MANUAL_URL);
    case Link::HomePage:
      return QStringLiteral(MIRVANE_HOME_URL);
    case Link::Mail:
      break;
  }
  return {};
}

QStringList docFolders() {
  QStringList folders;
  // Without an application object there is no program folder to start from.
  if (QCoreApplication::instance() != nullptr)
    folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../" + kDocSubdir);
  folders << QStringLiteral(MIRVANE_DOC_DIR) << QStringLiteral(MIRVANE_SOURCE_DOC_DIR);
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
  if (link == Link::Mail) return QUrl(QStringLiteral("mailto:" MIRVANE_MAIL));
  const QString configured = configuredAddress(link);
  if (!configured.isEmpty()) return QUrl(configured);
  return localPage(link == Link::Manual ? QStringLiteral("manual.html") : QStringLiteral("index.html"));
}

QString aboutTitleText() {
  return QStringLiteral("Mirvane ver.%1.%2.%3b")
      .arg(QString::number(MIRVANE_VERSION_MAJOR), QString::number(MIRVANE_VERSION_MINOR),
           QString::number(MIRVANE_VERSION_PATCH));
}

QString aboutMailText() { return QStringLiteral(MIRVANE_MAIL) + "  " + kReleaseMonth; }

QString homePageText() {
  const QUrl address = linkAddress(Link::HomePage);
  return address.isLocalFile() ? QDir::toNativeSeparators(address.toLocalFile()) : address.toString();
}
