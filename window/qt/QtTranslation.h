#pragma once

class QCoreApplication;

namespace kalmo {

// Qt's own texts in German, as the program speaks German whatever the user's language: the folder dialog's
// title, labels and buttons ("Verzeichnis wählen", "Suchen in:"). From Qt's translations of the system
// (Debian's qt6-translations-l10n); false, with the English texts left, where they are missing.
bool InstallQtTranslation(QCoreApplication& application);

} // namespace kalmo
