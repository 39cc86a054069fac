#pragma once

#include <string>
#include <vector>

namespace kalmo {

// Where Kalmo.ini lives. A Kalmo run from a build folder or a folder it was copied into (and every Kalmo on
// Windows) keeps it beside the program file. A Kalmo installed into the system cannot write there, and must
// never write there even as root: it keeps the file in the user's configuration folder, as the XDG base
// directories say: $XDG_CONFIG_HOME/kalmo, or $HOME/.config/kalmo where XDG_CONFIG_HOME is unset, empty or
// relative. There the file holds the user's own paths and is made for the user alone.
struct SettingsLocation {
    // The folder that holds Kalmo.ini; empty when error is set.
    std::string folder;
    // The folders that may be missing before the first write, outermost first: each one that is missing then
    // is made for the user alone (0700), and so is the file (0600). Empty beside the program file, where the
    // folder exists and the file gets the umask's permissions.
    std::vector<std::string> createdAtFirstWrite;
    // Why no folder could be named (neither variable names an absolute path): the message for the user. Then
    // nothing is read or written.
    std::string error;

    bool OwnerOnly() const { return !createdAtFirstWrite.empty(); }

    static SettingsLocation BesideProgram();
    // From the values of XDG_CONFIG_HOME and HOME, each null when unset.
    static SettingsLocation InUserConfig(const char* xdgConfigHome, const char* home);
    // From the environment of this process.
    static SettingsLocation InUserConfig();
};

} // namespace kalmo
