/*
 * Keeps one settings file in memory for a run. The constructors read and parse it, reads and
 * writes go to the parsed content, and Write saves it once. For each access, a path such as
 * "Mainform\Left" is split into section and key. A file that exists but could not be read leaves
 * the content empty and is never written, so the user's file survives a failed read.
 */
#include "settings/IniFileStorage.h"

#include "platform/FileReplace.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kalmo {
namespace {

std::string ReadErrorMessage(const std::string& fileName, const std::string& reason) {
    return "Einstellungsdatei " + fileName + " kann nicht gelesen werden. " + reason +
           " — das Programm startet mit den vorgegebenen Werten, die Datei bleibt unverändert.";
}

std::string WriteErrorMessage(const std::string& fileName, int error) {
    return "Einstellungsdatei " + fileName + " kann nicht geschrieben werden. " + SystemErrorText(error) +
           " — die Einstellungen dieses Laufs gehen verloren, die bisherige Datei bleibt unverändert.";
}

// Makes each missing folder of the list for the user alone, outermost first; 0 or the first failure's errno.
int CreateOwnerOnlyFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        // Folders made before a failure stay.
        if (const int error = CreateFolder(folder, NewFileAccess::OwnerOnly); error != 0) {
            return error;
        }
    }
    return 0;
}

} // namespace

std::pair<std::string, std::string> IniFileStorage::SplitPath(std::string_view path) {
    std::string section;
    std::string key;
    std::size_t start = 0;
    // Empty pieces are skipped and the last piece becomes the key. "\Mainform\\Pos\Left" gives
    // section "Mainform\Pos" and key "Left", while "Left" alone gives an empty section.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) {
            continue;
        }
        if (!key.empty()) {
            section += section.empty() ? "" : "\\";
            section += key;
        }
        key = piece;
    }
    return {section, key};
}

// There are no folders to create, so Write keeps shared access for a new file.
IniFileStorage::IniFileStorage(std::string folder) : m_fullFileName(JoinPath(folder, FileName)) {
    Read();
}

IniFileStorage::IniFileStorage(const SettingsLocation& location)
    : m_createdAtFirstWrite(location.createdAtFirstWrite) {
    // No file name is set and nothing is read, and the error makes Write skip saving.
    if (!location.error.empty()) {
        m_readError = location.error;
        return;
    }
    m_fullFileName = JoinPath(location.folder, FileName);
    Read();
}

void IniFileStorage::Read() {
    std::string bytes;
    const int error = ReadRegularFile(m_fullFileName, bytes);
    if (error == 0) {
        m_content = IniContent::Parse(bytes);
    } else if (error == NotARegularFile) {
        m_readError = ReadErrorMessage(m_fullFileName, "Keine gewöhnliche Datei");
    } else if (error != ENOENT) {
        m_readError = ReadErrorMessage(m_fullFileName, SystemErrorText(error));
    }
}

bool IniFileStorage::ValueExists(std::string_view path) const {
    const auto [section, key] = SplitPath(path);
    return m_content.Value(section, key).has_value();
}

std::string IniFileStorage::ReadString(std::string_view path, std::string_view defaultValue) const {
    const auto [section, key] = SplitPath(path);
    return std::string(m_content.Value(section, key).value_or(defaultValue));
}

void IniFileStorage::WriteString(std::string_view path, std::string_view value) {
    const auto [section, key] = SplitPath(path);
    m_content.SetValue(section, key, value);
}

bool IniFileStorage::Write() {
    // Write acts only once, and later calls give the first call's result.
    if (m_written) {
        return m_writeError.empty();
    }
    m_written = true;
    if (!m_readError.empty()) {
        // Nothing is attempted, so the call counts as a success.
        return true;
    }
    // A non-empty folder list also makes a new file owner-only.
    int error = CreateOwnerOnlyFolders(m_createdAtFirstWrite);
    if (error == 0) {
        error = ReplaceFileContents(m_fullFileName, m_content.Serialize(),
                                    m_createdAtFirstWrite.empty() ? NewFileAccess::Shared
                                                                  : NewFileAccess::OwnerOnly);
    }
    if (error != 0) {
        m_writeError = WriteErrorMessage(m_fullFileName, error);
    }
    return error == 0;
}

} // namespace kalmo
