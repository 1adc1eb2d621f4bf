// The font of every window's text.
#include "fonts.h"

#include "frmMAIN.h"

void substituteJapaneseFont(const QString& family) {
  // Adds only the names not yet listed, so repeated calls change nothing.
  QFont::insertSubstitutions(family, QStringList() << "IPAPGothic" << "IPAGothic" << "Noto Sans CJK JP");
}

QFont uiFont() {
  const QString family = QString::fromUtf8(frmMAIN::kFontName);
  substituteJapaneseFont(family);
  return QFont(family, frmMAIN::kFontSize);
}
