// The program speaks Japanese whatever the system's language.
#include "startup/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void useJapaneseLocale() {
  // The file dialog writes dates and sizes in the system locale, not the default
  // one. Qt reads the system locale from the environment once, at its first use,
  // and keeps it; reading it while the environment names Japanese makes it
  // Japanese for the run. The environment is put back at once, so that the C
  // library and the programs started from here (the browser showing the manual)
  // keep the user's settings.
  const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
  const QByteArray saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", "ja_JP.UTF-8");
  (void)QLocale::system();
  if (wasSet)
    qputenv("LC_ALL", saved);
  else
    qunsetenv("LC_ALL");
  // Everything else that formats goes by the default locale (file types among them).
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

namespace {

// Qt's Japanese texts have the file dialog's type names ("Folder", "%1 File")
// under the dialog's own name, not under the one that Qt 6 looks them up by.
class QtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    const QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
      return QTranslator::translate("QFileDialog", source, nullptr, n);
    return text;
  }
};

}  // namespace

void installJapaneseTranslations() {
  auto* texts = new QtTexts(QCoreApplication::instance());
  if (texts->load(QLocale(QLocale::Japanese), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(texts);
}
