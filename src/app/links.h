// Where the Help menu and the About window's links lead, and the texts the About
// window shows for them.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform.h"

// The address a link opens: the configured web address of the manual or the home
// page when the build names one, else the page installed with the program; for
// Mail, a mailto: address.
QUrl linkAddress(Link link);

// The web address the build was configured with for a link; empty when the link
// opens the installed page instead (always empty for Mail).
QString configuredAddress(Link link);

// The folders searched for the installed pages, in order: next to the program as
// installed (bin/../share/doc/Mirvane), the install folder the build was
// configured for, and the source tree's pages, for runs from the build folder.
QStringList docFolders();

// The file address of fileName in the first of folders that holds it; when none
// does, its address in the first folder, so that whoever opens it reports the
// missing file.
QUrl localPage(const QString& fileName, const QStringList& folders = docFolders());

// "Mirvane ver.0.1.2b".
QString aboutTitleText();
// The mail address, two spaces and the release month: "mirvane@example.org  2026.12".
QString aboutMailText();
// The home page as the About window shows it: a local file as its path, a web
// address as it stands.
QString homePageText();
