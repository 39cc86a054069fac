/*
 * Keeps the main window's placement, window state and route folder in the settings storage under
 * "Mainform", and reads the waypoint limits from "Wegpunkte". RestoreFormPlacement applies the
 * stored values in a fixed order: placement, then state, then folder. As each part is reached, its
 * bit in m_notApplied is cleared. An EConvertError stops this part way, leaving the later bits set
 * and recording the bad key. SaveFormPlacement then clears the bits of parts the user changed
 * since applying, and Write skips the keys of parts still set, so their stored text stays as it
 * was; the bad key is written anyway.
 */
#include "window/FormStorage.h"

#include "conversion/IntegerText.h"
#include "settings/IniFileStorage.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace kalmo {
namespace {

constexpr std::string_view StoragePath = "Mainform";

// The key suffix of the screen's size: "(1024x768)".
std::string ScreenSuffix(const FormFace::Screen& screen) {
    std::string suffix = "(";
    suffix += std::to_string(screen.width);
    suffix += 'x';
    suffix += std::to_string(screen.height);
    suffix += ')';
    return suffix;
}

// Joins with commas and no trailing one, e.g. {0,0,1024,768} gives "0,0,1024,768".
std::string NumbersText(const std::array<int, 4>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += text.empty() ? "" : ",";
        text += std::to_string(number);
    }
    return text;
}

} // namespace

std::array<int, 4> ReadPlacementNumbers(std::string_view text, const std::array<int, 4>& defaults) {
    std::array<int, 4> numbers = defaults;
    std::size_t index = 0;
    std::size_t start = 0;
    while (index < numbers.size()) {
        // Runs of commas and blanks count as one separator, so "10, 20" and "10,,20" both give two
        // numbers.
        start = text.find_first_not_of(", ", start);
        if (start == std::string_view::npos) {
            break;
        }
        // The last number has no separator after it, so npos is clamped to the text's end.
        const std::size_t end = std::min(text.find_first_of(", ", start), text.size());
        std::int32_t value = 0;
        if (ParseIntegerText(text.substr(start, end - start), value)) {
            numbers[index] = value;
        }
        // The slot advances even when parsing failed, so "10,20,x,40" keeps the default in slot 2
        // and still puts 40 in slot 3; numbers past the fourth are ignored.
        ++index;
        start = end;
    }
    return numbers;
}

FormStorage::FormStorage(FormFace& face, IniFileStorage& storage) : m_face(face), m_storage(storage) {}

std::string FormStorage::Path(std::string_view key) const {
    return std::string(StoragePath) + "\\" + std::string(key);
}

int FormStorage::ReadInteger(std::string_view key, int defaultValue) const {
    const std::string path = Path(key);
    if (!m_storage.ValueExists(path)) {
        return defaultValue;
    }
    const std::string text = m_storage.ReadString(path);
    std::int32_t value = 0;
    // A key that exists but is empty reads as 0, not as the default.
    if (text.empty()) {
        return 0;
    }
    if (!ParseIntegerText(text, value)) {
        throw EConvertError("Einstellungsdatei " + m_storage.FullFileName() + ", Abschnitt " +
                                std::string(StoragePath) + ", Schlüssel " + std::string(key) + ": '" + text +
                                "' ist kein gültiger Integerwert",
                            std::string(key));
    }
    return value;
}

std::string FormStorage::ReadPositions(std::string_view key, const FormFace::Screen& screen) const {
    const std::string sized = std::string(key) + ScreenSuffix(screen);
    // For "NormPos" on a 1024x768 screen, "NormPos(1024x768)" is read if it exists; otherwise the
    // plain "NormPos" is read whether it exists or not.
    return m_storage.ReadString(Path(m_storage.ValueExists(Path(sized)) ? std::string_view(sized) : key));
}

std::optional<std::string> FormStorage::RestoreFormPlacement() {
    m_notApplied = Everything;
    m_badKey.clear();
    // Set before anything can return, so a negative FormVersion still leaves the current window as
    // the reference for SaveFormPlacement.
    m_placementAfterApplying = m_face.GetPlacement();
    try {
        if (ReadInteger("FormVersion", 0) < 0) {
            // Nothing is counted as unapplied, so the next save overwrites every key.
            m_notApplied = 0;
            return std::nullopt;
        }
        const FormFace::Screen screen = m_face.PrimaryScreen();
        FormFace::Placement placement = m_face.GetPlacement();
        placement.flags = ReadInteger("Flags", placement.flags);
        const std::string minMax = ReadPositions("MinMaxPos", screen);
        const std::string normal = ReadPositions("NormPos", screen);
        if (!minMax.empty() || !normal.empty()) {
            if (!minMax.empty()) {
                const std::array<int, 4> positions = ReadPlacementNumbers(minMax, {0, 0, 0, 0});
                placement.minPosition = {positions[0], positions[1]};
                placement.maxPosition = {positions[2], positions[3]};
            }
            const FormFace::Rect& current = placement.normalPosition;
            const std::array<int, 4> rect =
                ReadPlacementNumbers(normal, {current.left, current.top, current.right, current.bottom});
            placement.normalPosition = {rect[0], rect[1], rect[2], rect[3]};
            // A missing PixelsPerInch defaults to the screen's own and passes. A left edge not
            // below the right one skips the placement.
            if (ReadInteger("PixelsPerInch", screen.pixelsPerInch) == screen.pixelsPerInch &&
                rect[0] < rect[2]) {
                m_face.SetPlacement(placement);
            }
        }
        // Cleared once reading got here, even if SetPlacement was skipped.
        m_notApplied &= ~Placement;

        // A missing ShowCmd reads as 0 and gives the normal state.
        switch (ReadInteger("ShowCmd", 0)) {
        case 3:
            m_face.SetWindowState(FormFace::WindowState::Maximized);
            break;
        case 2:
        case 6:
        case 7:
            m_face.SetWindowState(FormFace::WindowState::Minimized);
            break;
        default:
            m_face.SetWindowState(FormFace::WindowState::Normal);
            break;
        }
        m_notApplied &= ~State;
    } catch (const EConvertError& error) {
        m_badKey = error.Key;
        // The window as left by the partly applied values becomes the reference; the rethrow means
        // no folder is returned.
        m_placementAfterApplying = m_face.GetPlacement();
        throw;
    }
    m_placementAfterApplying = m_face.GetPlacement();
    m_notApplied = 0;
    const std::string folderPath = Path("CB_DaveruroroPfad_Text");
    if (!m_storage.ValueExists(folderPath)) {
        return std::nullopt;
    }
    return m_storage.ReadString(folderPath);
}

void FormStorage::Write(std::string_view key, const std::string& value, Part part) {
    // The bad key is written even though its part stays unapplied.
    if ((m_notApplied & part) != 0 && key != m_badKey) {
        return;
    }
    m_storage.WriteString(Path(key), value);
}

void FormStorage::SaveFormPlacement(const std::string& folder, bool folderPicked) {
    const FormFace::Screen screen = m_face.PrimaryScreen();
    const FormFace::Placement placement = m_face.GetPlacement();
    // What the user changed is stored, whether or not the stored value was applied.
    if (placement.showCmd != m_placementAfterApplying.showCmd) {
        // Only a different showCmd counts as a state change.
        m_notApplied &= ~State;
    }
    FormFace::Placement moved = placement;
    // The comparison then sees only the position fields and flags.
    moved.showCmd = m_placementAfterApplying.showCmd;
    if (moved != m_placementAfterApplying) {
        m_notApplied &= ~Placement;
    }
    if (folderPicked) {
        m_notApplied &= ~Folder;
    }

    const std::string suffix = ScreenSuffix(screen);
    const FormFace::Rect& rect = placement.normalPosition;
    const std::string positions = NumbersText(
        {placement.minPosition.x, placement.minPosition.y, placement.maxPosition.x, placement.maxPosition.y});
    const std::string normal = NumbersText({rect.left, rect.top, rect.right, rect.bottom});
    // Written directly, so a negative stored version is replaced by 0 at the next save.
    m_storage.WriteString(Path("FormVersion"), "0");
    Write("ShowCmd", std::to_string(placement.showCmd), State);
    Write("Flags", std::to_string(placement.flags), Placement);
    Write("PixelsPerInch", std::to_string(screen.pixelsPerInch), Placement);
    // Both the screen-size key and the plain key are written, so a start at another resolution
    // still finds the plain one.
    Write("MinMaxPos" + suffix, positions, Placement);
    Write("MinMaxPos", positions, Placement);
    Write("NormPos" + suffix, normal, Placement);
    Write("NormPos", normal, Placement);
    Write("CB_DaveruroroPfad_Text", folder, Folder);
}

RouteLimits FormStorage::ReadRouteLimits(std::vector<std::string>& problems) const {
    RouteLimits limits;
    const auto read = [&](std::string_view key, std::size_t& limit) {
        const std::string path = "Wegpunkte\\" + std::string(key);
        if (!m_storage.ValueExists(path)) {
            return;
        }
        const std::string text = m_storage.ReadString(path);
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must parse: "255 " or "-1" fails, and so do 0 and 1.
        if (error == std::errc() && end == text.data() + text.size() && value >= 2) {
            limit = value;
            return;
        }
        // The message names the limit still in place, the one RouteLimits starts with.
        problems.push_back("In " + m_storage.FullFileName() + " ist " + std::string(key) + "=" + text +
                           " in [Wegpunkte] keine ganze Zahl ab 2; Kalmo nimmt " + std::to_string(limit) +
                           ".");
    };
    read("Reiseroute", limits.itinerary);
    read("GPX-Route", limits.gpx);
    return limits;
}

} // namespace kalmo
