#include "settings/SettingsLocation.h"

#include "platform/FileSystem.h"
#include "platform/ProgramFolder.h"

#include <cstdlib>
#include <string_view>

namespace kalmo {
namespace {

constexpr std::string_view FolderName = "kalmo";

// The rules take a variable only when it names an absolute path: a relative one would put the settings
// wherever the program happens to be started.
bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

} // namespace

SettingsLocation SettingsLocation::BesideProgram() {
    return {ProgramFolder(), {}, {}};
}

SettingsLocation SettingsLocation::InUserConfig(const char* xdgConfigHome, const char* home) {
    std::string configHome;
    if (IsAbsolute(xdgConfigHome)) {
        configHome = xdgConfigHome;
    } else if (IsAbsolute(home)) {
        configHome = JoinPath(home, ".config");
    } else {
        // No guess at a folder (the current one, the passwd entry's, /root): the settings would land where
        // the user would never look for them.
        return {
            {},
            {},
            "Der Ordner der Einstellungsdatei Kalmo.ini ist unbekannt: weder XDG_CONFIG_HOME noch HOME nennt "
            "einen absoluten Pfad — das Programm startet mit den vorgegebenen Werten, die Einstellungen "
            "dieses Laufs werden nicht gespeichert."};
    }
    // The configuration folder may be missing in a fresh home; the home itself, or the parent of an
    // XDG_CONFIG_HOME, must exist: a mistyped variable makes no tree of folders.
    std::string folder = JoinPath(configHome, FolderName);
    return {folder, {configHome, folder}, {}};
}

SettingsLocation SettingsLocation::InUserConfig() {
    return InUserConfig(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

} // namespace kalmo
