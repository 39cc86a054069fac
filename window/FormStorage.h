#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QWidget;

namespace kalmo {

class IniFileStorage;

// A stored number that is no whole number: "Einstellungsdatei <file>, Abschnitt <section>, Schlüssel <key>:
// '<text>' ist kein gültiger Integerwert".
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The four numbers of a stored position list ("MinMaxPos", "NormPos"), separated by commas, blanks or both; a
// missing or invalid number keeps its default.
std::array<int, 4> ReadPlacementNumbers(std::string_view text, const std::array<int, 4>& defaults);

// Keeps the main window's placement and the texts of its stored edits in the settings storage
// (JvFormStorage1), under "<storage path>\<name>": applied on the first show, stored on closing.
//
// The placement keeps the format of the Windows placement record. NormPos is the outer rectangle of the
// window in its normal state (left, top, right, bottom), relative to the primary screen's work area. Its size
// counts a sizeable window's frame of 8 pixels and title bar of 31 pixels around the client area, whatever
// frame the window manager draws, so that the designed window stores 0,0,576,620 everywhere and a stored
// rectangle gives the same window on every platform. There are no minimised and maximised positions here:
// MinMaxPos is stored as -1,-1,-1,-1 (unset) and ignored when read. Flags is stored as 0 and only checked
// when read. ShowCmd is 1 normal, 3 maximised, 2 minimised.
class FormStorage : public QObject {
public:
    static constexpr int FrameWidth = 8;
    static constexpr int TitleHeight = 31;

    FormStorage(QWidget& form, IniFileStorage& storage, std::string storagePath);
    FormStorage(const FormStorage&) = delete;
    FormStorage& operator=(const FormStorage&) = delete;

    // Stores the text of edit under its object name and "_Text".
    void AddStoredText(QLineEdit& edit);

    // Applies the stored placement, window state and texts. A stored FormVersion below 0 applies nothing. A
    // stored FormVersion, Flags, PixelsPerInch or ShowCmd that is no whole number throws EConvertError at
    // that point: what was applied before stays, nothing after it is applied. A placement stored at another
    // resolution is not applied; the keys of the current screen size win over the plain ones. As on Windows,
    // a placement is made no larger than the screens together, and one wholly outside them is brought back
    // into the work area.
    void RestoreFormPlacement();
    // Copies the placement and the texts into the storage's memory, keys in their first-written order.
    void SaveFormPlacement();

protected:
    // Follows the window's place and size while it is neither minimised nor maximised.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InNormalState() const;
    std::string Path(std::string_view name) const;
    int ReadInteger(std::string_view name, int defaultValue) const;
    // The position list under the key with the current screen size if that exists, else under the plain key.
    std::string ReadPositions(std::string_view name) const;
    std::array<int, 4> NormalRect() const;

    QWidget& m_form;
    IniFileStorage& m_storage;
    std::string m_storagePath;
    std::vector<QLineEdit*> m_texts;
    // The window's frame position and client size when it was last in its normal state: what Windows keeps as
    // the normal position. Qt's own normal geometry of a window maximised before it was ever mapped lacks the
    // frame, so it is tracked here.
    QPoint m_normalPos;
    QSize m_normalSize;
};

} // namespace kalmo
