// Where the Help menu and the About window's links lead.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform.h"

// The address a link opens: the configured web address of the manual or the home
// page when the build names one, else the page installed with the program; for
// Mail, a mailto: address, or an empty URL when the build names no mail address.
QUrl linkAddress(Link link);

// What the build was configured with for a link: the web address of the manual or
// the home page, the bare mail address for Mail; empty when it names none.
QString configuredAddress(Link link);

// The folders searched for the installed pages, in order: the program's data
// folder as seen from where the program lies (bin/../share/mirvane), so that a
// moved prefix still finds its own pages; then, only for a program run from its
// build folder, the pages in the source tree, named by a note the build leaves
// beside the program.
QStringList docFolders();

// The file address of fileName in the first of folders that holds it; when none
// does, its address in the first folder, so that whoever opens it reports the
// missing file.
QUrl localPage(const QString& fileName, const QStringList& folders = docFolders());
