#pragma once

#include "conversion/RouteLimits.h"
#include "window/FormFace.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

class IniFileStorage;

// A stored number that is no whole number: "Einstellungsdatei <file>, Abschnitt <section>, Schlüssel <key>:
// '<text>' ist kein gültiger Integerwert".
class EConvertError : public std::runtime_error {
public:
    EConvertError(const std::string& message, std::string key)
        : std::runtime_error(message), Key(std::move(key)) {}
    std::string Key; // the key as the program writes it
};

// The four numbers of a stored position list ("MinMaxPos", "NormPos"), separated by commas, blanks or both; a
// missing or invalid number keeps its default.
std::array<int, 4> ReadPlacementNumbers(std::string_view text, const std::array<int, 4>& defaults);

// Keeps the main window's placement, its state and the route folder in the settings storage (JvFormStorage1),
// under "Mainform\<key>": applied on the first show, stored on closing. The placement is what the face
// reports in the form of the Windows placement record.
//
// A stored number that is no whole number stops the applying at that point, as it always has. What was not
// applied because of it (the placement, the state, the folder) is not lost at the end: its keys are written
// back as they were stored unless the user changed that part in this run. The bad key itself is written anew.
class FormStorage {
public:
    FormStorage(FormFace& face, IniFileStorage& storage);
    FormStorage(const FormStorage&) = delete;
    FormStorage& operator=(const FormStorage&) = delete;

    // Applies the stored placement and window state and returns the stored folder, if there is one. A stored
    // FormVersion below 0 applies nothing. A stored FormVersion, Flags, PixelsPerInch or ShowCmd that is no
    // whole number throws EConvertError. A placement stored at another resolution is not applied; the keys of
    // the current screen size win over the plain ones.
    std::optional<std::string> RestoreFormPlacement();
    // What the navigators take in one route, from the section "Wegpunkte" ("Reiseroute=255",
    // "GPX-Route=250"), which Kalmo reads and never writes; a value that is no whole number from 2 on is told
    // in problems and the usual limit taken instead.
    RouteLimits ReadRouteLimits(std::vector<std::string>& problems) const;

    // Copies the placement, the state and the folder into the storage's memory, keys in their first-written
    // order. folderPicked: the user picked a folder in this run.
    void SaveFormPlacement(const std::string& folder, bool folderPicked);

private:
    enum Part : unsigned { Placement = 1, State = 2, Folder = 4, Everything = 7 };

    std::string Path(std::string_view key) const;
    int ReadInteger(std::string_view key, int defaultValue) const;
    // The position list under the key with the current screen size if that exists, else under the plain key.
    std::string ReadPositions(std::string_view key, const FormFace::Screen& screen) const;
    void Write(std::string_view key, const std::string& value, Part part);

    FormFace& m_face;
    IniFileStorage& m_storage;
    // The parts that applying did not reach, the key that stopped it, and the window as it was then.
    unsigned m_notApplied = 0;
    std::string m_badKey;
    FormFace::Placement m_placementAfterApplying;
};

} // namespace kalmo
