#include "device/GarminDevice.h"

#include "conversion/XmlHandler.h"
#include "conversion/XmlReader.h"
#include "platform/FileIo.h"
#include "platform/FileKind.h"
#include "platform/FileSearch.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kalmo {
namespace {

// The elements of the description that matter, by their local names (the namespace changes with the
// description's version): Device / MassStorageMode / DataType / Name, and in the same DataType
// File / Location / (Path, FileExtension) and File / TransferDirection.
class DescriptionReading : public XmlHandler {
public:
    bool StartElement(const XmlName& name, const XmlAttributes&, std::size_t) override {
        m_open.emplace_back(name.local);
        m_text.clear();
        m_tooLong = false;
        if (At({"Device", "MassStorageMode", "DataType"})) {
            m_dataType = {};
        } else if (At({"Device", "MassStorageMode", "DataType", "File"})) {
            m_file = {};
        }
        return true;
    }

    bool EndElement(const XmlName&) override {
        if (At({"Device", "MassStorageMode", "DataType", "Name"})) {
            m_dataType.gpsData = Trimmed() == "GPSData";
        } else if (At({"Device", "MassStorageMode", "DataType", "File", "Location", "Path"})) {
            m_file.path = Trimmed();
        } else if (At({"Device", "MassStorageMode", "DataType", "File", "Location", "FileExtension"})) {
            m_file.gpx = SameAsciiLetters(Trimmed(), "GPX");
        } else if (At({"Device", "MassStorageMode", "DataType", "File", "TransferDirection"})) {
            const std::string direction = Trimmed();
            m_file.intoUnit = direction == "InputToUnit" || direction == "InputOutput";
        } else if (At({"Device", "MassStorageMode", "DataType", "File"})) {
            m_dataType.files.push_back(m_file);
        } else if (At({"Device", "MassStorageMode", "DataType"}) && m_dataType.gpsData && !m_found) {
            for (const File& file : m_dataType.files) {
                if (file.gpx && file.intoUnit && !file.path.empty()) {
                    m_found = file.path;
                    break;
                }
            }
        }
        m_open.pop_back();
        m_text.clear();
        m_tooLong = false;
        return true;
    }

    bool Text(std::string_view part, std::size_t) override {
        // Only the short texts of the elements above matter: a long one is no path of a drive, and counts as
        // none.
        if (m_tooLong || m_text.size() + part.size() > MaxText) {
            m_tooLong = true;
            m_text.clear();
        } else {
            m_text.append(part);
        }
        return true;
    }

    const std::optional<std::string>& Found() const { return m_found; }

private:
    static constexpr std::size_t MaxText = 1024;

    struct File {
        std::string path;
        bool gpx = false;
        bool intoUnit = false;
    };
    struct DataType {
        bool gpsData = false;
        std::vector<File> files;
    };

    bool At(std::initializer_list<std::string_view> path) const {
        return m_open.size() == path.size() && std::equal(path.begin(), path.end(), m_open.begin());
    }
    std::string Trimmed() const {
        const std::size_t first = m_text.find_first_not_of(" \t\r\n");
        const std::size_t last = m_text.find_last_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : m_text.substr(first, last - first + 1);
    }

    std::vector<std::string> m_open; // the local names of the open elements, outermost first
    std::string m_text;
    bool m_tooLong = false;
    DataType m_dataType;
    File m_file;
    std::optional<std::string> m_found;
};

constexpr std::uint64_t MaxDescriptionBytes = std::uint64_t{1} << 20;

// A relative path of folders below the drive's root, "/" or "\" between them, without "." or "..".
std::optional<std::string> BelowTheRoot(std::string_view path) {
    std::string relative;
    while (!path.empty()) {
        const std::size_t end = path.find_first_of("/\\");
        const std::string_view folder = path.substr(0, end);
        if (folder == "." || folder == ".." || folder.find(':') != std::string_view::npos) {
            return std::nullopt;
        }
        if (!folder.empty()) {
            if (!relative.empty()) {
                relative += '/';
            }
            relative.append(folder);
        } else if (relative.empty() && end == 0) {
            return std::nullopt; // absolute
        }
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

} // namespace

std::optional<std::string> GarminGpxInputPath(const std::string& descriptionPath) {
    // A description is a few dozen kilobytes; anything larger, or no file, is none, and is not read through
    // on every look at the drive.
    if (const std::optional<FileStamp> stamp = StampOf(descriptionPath);
        !stamp || stamp->size > MaxDescriptionBytes) {
        return std::nullopt;
    }
    const int fd = OpenRegularFileForReading(descriptionPath);
    if (fd < 0) {
        return std::nullopt;
    }
    if (const std::optional<FileIdentity> identity = IdentityOf(fd);
        !identity || identity->kind != FileKind::RegularFile) {
        CloseFile(fd);
        return std::nullopt;
    }
    DescriptionReading reading;
    XmlReader reader(reading);
    ParseProblem problem;
    // Only a whole description counts: one cut short (the unit still writing it) may name anything.
    const bool read = reader.Read(fd, problem);
    CloseFile(fd);
    if (!read || !reading.Found()) {
        return std::nullopt;
    }
    return BelowTheRoot(*reading.Found());
}

} // namespace kalmo
