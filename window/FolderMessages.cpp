/*
 * Builds the German refusal texts for a route folder, quoting the folder's bytes unchanged.
 */
#include "window/FolderMessages.h"

namespace kalmo::FolderMessages {

// A line break in the folder name appears inside the quotes as it is.
std::string NameHoldsLineBreak(std::string_view folder) {
    return "Der Ordner \"" + std::string(folder) +
           "\" kann nicht verwendet werden: sein Name enthält einen Zeilenumbruch, den die Einstellungsdatei "
           "nicht aufnehmen kann.";
}

std::string NameNotInCharacterSet(std::string_view folder) {
    return "Der Ordner \"" + std::string(folder) +
           "\" kann nicht verwendet werden: sein Name enthält Zeichen, die der Zeichensatz des Systems nicht "
           "darstellen kann.";
}

} // namespace kalmo::FolderMessages
