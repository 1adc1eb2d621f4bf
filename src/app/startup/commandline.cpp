// The program's command line, read before the window system is touched.
#include "startup/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text) { std::fputs(text.toLocal8Bit().constData(), stream); }

// One line on standard error that says what is wrong and where to look.
CommandLine refuse(const QString& what) {
  print(stderr, QStringLiteral("mirvane: %1; try 'mirvane --help'\n").arg(what));
  return {2, {}};
}

// The argument as typed that brought up an unknown option, so the complaint quotes
// what the user wrote ("--x", "-hx"), not Qt's reading of it.
QString unknownArgument(const QStringList& arguments, const QStringList& known) {
  for (const QString& argument : arguments.sliced(1)) {
    if (argument == QLatin1String("--")) break;
    if (argument.size() < 2 || !argument.startsWith('-')) continue;
    const QString name = argument.sliced(argument.startsWith(QLatin1String("--")) ? 2 : 1).section('=', 0, 0);
    if (!known.contains(name)) return argument;
  }
  return {};
}

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "A drawing toy: while the left mouse button is held, a pen chases the pointer\n"
      "and draws loops and spirals."));
  // Qt's own help and version options would need an application object and list
  // Qt's options, which this program does not take.
  const QCommandLineOption help({"h", "help"}, QStringLiteral("Show this help and exit."));
  const QCommandLineOption version({"v", "version"}, QStringLiteral("Show the version and exit."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A picture (BMP, GIF, JPEG, PNG, ...) or a recording (.mirvane) to open at start. When Mirvane "
                                              "already runs, that copy comes to the front and opens it."),
                               QStringLiteral("[file]"));

  if (!parser.parse(arguments)) {
    const QString unknown = unknownArgument(arguments, help.names() + version.names());
    if (!unknown.isEmpty()) return refuse(QStringLiteral("unknown option '%1'").arg(unknown));
    QString error = parser.errorText();
    if (error.endsWith('.')) error.chop(1);
    return refuse(error.isEmpty() ? error : error.front().toLower() + error.sliced(1));
  }
  if (parser.isSet(help)) {
    // Without an application object Qt does not know the program's name.
    print(stdout, parser.helpText().replace(QLatin1String("<executable_name>"), QLatin1String("mirvane")));
    return {0, {}};
  }
  if (parser.isSet(version)) {
    print(stdout, QStringLiteral("mirvane " MIRVANE_VERSION "\n"));
    return {0, {}};
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return refuse(QStringLiteral("only one file can be opened"));
  if (files.isEmpty() || files.front().isEmpty()) return {};
  return {std::nullopt, QFileInfo(files.front()).absoluteFilePath()};
}
