// The font of every window's text.
#include "window/fonts.h"

#include "frmMAIN.h"

void substituteJapaneseFont(const QString& family) {
  // Adds only the names not yet listed, so repeated calls change nothing.
  QFont::insertSubstitutions(family, QStringList() << "IPAPGothic" << "IPAGothic" << "Noto Sans CJK JP");
}

// The installed gothics are asked for by their own names first: the font system
// then finds the first that is installed at once, where a family it does not
// have would send it through its fallback lists for every script. The family
// asked for stays last, and substituted, for whatever else reads the font.
QFont uiFont(const QString& family, int points) {
  substituteJapaneseFont(family);
  QFont font;
  font.setFamilies(QFont::substitutes(family) << family);
  font.setPointSize(points);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QFont uiFont() { return uiFont(QString::fromUtf8(frmMAIN::kFontName), frmMAIN::kFontSize); }
