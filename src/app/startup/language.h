// The program speaks Japanese whatever the system's language.
#pragma once

// Numbers, dates, sizes and file types in Japanese, in the program and in Qt's own
// dialogs. Called first in main(), before anything reads a locale.
void useJapaneseLocale();

// The buttons and texts of Qt's own dialogs in Japanese. Called once the
// application object exists.
void installJapaneseTranslations();
