// The font of every window's text.
#pragma once

#include <QFont>
#include <QStringList>

// The window font, "ＭＳ Ｐゴシック" at 9 points, drawn with an installed Japanese
// gothic. Safe to call any number of times.
QFont uiFont();
// Lets a window that asks for family by name be drawn with the installed gothic.
void substituteJapaneseFont(const QString& family);
