#pragma once

#include "settings/IniContent.h"
#include "settings/SettingsLocation.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmo {

// The settings file "Kalmo.ini" beside the program file, or in the user's configuration folder
// (SettingsLocation) (JvAppIniFileStorage1): read into memory once when it is made, changed only in memory,
// written once at program end by an explicit Write(), when the window is gone and its failure can only be
// told on standard error or in a message box.
//
// Writing replaces the file safely: the new content goes to a temporary file in the same folder, is flushed
// to disk and renamed over the old file, so that a crash, a kill or a full disk leaves either the previous
// file or the new one. A file that exists but cannot be read is never written: the user's settings in it are
// not replaced by the designed values.
class IniFileStorage {
public:
    static constexpr std::string_view FileName = "Kalmo.ini";

    // A value's path: pieces split at every "\", empty ones dropped; the last is the key, the ones before it,
    // joined by "\", the section.
    static std::pair<std::string, std::string> SplitPath(std::string_view path);

    // Reads Kalmo.ini in folder now. No file leaves the memory empty; a file that cannot be read leaves it
    // empty and sets ReadError().
    explicit IniFileStorage(std::string folder);
    // The same in the location's folder; the location's folders and the file are made at the first write as
    // it says. A location without a folder reads nothing, writes nothing, and its error is the ReadError().
    explicit IniFileStorage(const SettingsLocation& location);
    IniFileStorage(const IniFileStorage&) = delete;
    IniFileStorage& operator=(const IniFileStorage&) = delete;

    const std::string& FullFileName() const { return m_fullFileName; }
    // Empty when the file was read or did not exist; else the message for the user.
    const std::string& ReadError() const { return m_readError; }

    bool ValueExists(std::string_view path) const;
    std::string ReadString(std::string_view path, std::string_view defaultValue = {}) const;
    void WriteString(std::string_view path, std::string_view value);
    const IniContent& Content() const { return m_content; }

    // Writes the memory to the file, once: later calls do nothing and give the first one's result. Does
    // nothing when the file could not be read. False when the file could not be replaced: WriteError() tells
    // why, and the previous file is as it was.
    bool Write();
    const std::string& WriteError() const { return m_writeError; }

private:
    void Read();

    std::string m_fullFileName;
    std::vector<std::string> m_createdAtFirstWrite;
    IniContent m_content;
    std::string m_readError;
    std::string m_writeError;
    bool m_written = false;
};

} // namespace kalmo
