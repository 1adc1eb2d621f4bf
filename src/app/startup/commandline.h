// The program's command line: mirvane [--help] [--version] [FILE].
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
  // Set when the program ends here: 0 after --help or --version, 2 for a command
  // line it does not understand.
  std::optional<int> exitStatus;
  // The picture to open at start, made absolute against the current folder; empty
  // when none is named.
  QString file;
};

// Reads the arguments (the program's own name first). Help and version go to
// standard output, a one-line complaint to standard error. Needs no application
// object, so it runs before any window system is touched.
CommandLine readCommandLine(const QStringList& arguments);
