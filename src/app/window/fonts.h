// The font of every window's text.
#pragma once

#include <QFont>
#include <QStringList>

// The font a window asks for by family and size, drawn with an installed
// Japanese gothic. Safe to call any number of times.
QFont uiFont(const QString& family, int points);
// The window font, "ＭＳ Ｐゴシック" at 9 points.
QFont uiFont();
// Lets a window that asks for family by name be drawn with the installed gothic.
void substituteJapaneseFont(const QString& family);
