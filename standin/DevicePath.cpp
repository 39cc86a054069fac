#include "standin/DevicePath.h"

#include "platform/Utf8.h"
#include "standin/UnicodeText.h"

#include <array>
#include <string_view>

namespace kalmo::standin {
namespace {

bool IsAllowedUnit(char16_t unit, bool wildcardAllowed) {
    if (unit < 0x20) {
        return false;
    }
    switch (unit) {
    case u'/':
    case u':':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return false;
    case u'*':
    case u'?':
        return wildcardAllowed;
    default:
        return true;
    }
}

#ifdef _WIN32
// Names that Windows reads as a device in every folder, also with an extension ("nul.itn") and with spaces
// before it ("CON .txt"); the digits of COM and LPT include the superscripts 1, 2 and 3.
bool IsReservedDeviceName(std::u16string_view name) {
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') {
        base.remove_suffix(1);
    }
    const std::u16string folded = FoldCase(base);
    static constexpr std::array<std::u16string_view, 7> Plain = {u"con",    u"prn",     u"aux",   u"nul",
                                                                 u"conin$", u"conout$", u"clock$"};
    for (const std::u16string_view reserved : Plain) {
        if (folded == reserved) {
            return true;
        }
    }
    if (folded.size() == 4 && (folded.starts_with(u"com") || folded.starts_with(u"lpt"))) {
        const char16_t digit = folded[3];
        return (digit >= u'0' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}
#endif

bool IsAllowedComponent(std::u16string_view component, bool wildcardAllowed, bool& wildcard) {
    if (component.empty() || component == u"." || component == u"..") {
        return false;
    }
    bool pattern = false;
    for (const char16_t unit : component) {
        if (!IsAllowedUnit(unit, wildcardAllowed)) {
            return false;
        }
        if (unit == u'*' || unit == u'?') {
            pattern = true;
        }
    }
    wildcard = wildcard || pattern;
    std::string unused;
    if (!utf8::FromUtf16Strict(component, unused)) {
        return false;
    }
#ifdef _WIN32
    // Windows drops a closing dot or space ("a.itn." would be "a.itn", "..." the folder itself) and opens the
    // device for a reserved name. A search pattern ("*.") is matched here and never handed to the system.
    if (!pattern &&
        (component.back() == u'.' || component.back() == u' ' || IsReservedDeviceName(component))) {
        return false;
    }
#endif
    return true;
}

} // namespace

std::optional<DevicePath> ParseDevicePath(const char16_t* path, bool isSearch) {
    if (path == nullptr) {
        return std::nullopt;
    }
    std::u16string_view text;
    for (std::size_t length = 0; length <= MaxPathUnits; ++length) {
        if (path[length] == 0) {
            text = std::u16string_view(path, length);
            break;
        }
    }
    if (text.empty() || text.front() != u'\\') {
        return std::nullopt; // too long, empty, or not a path from the handheld's root
    }
    text.remove_prefix(1);
    DevicePath parsed;
    for (;;) {
        const std::size_t slash = text.find(u'\\');
        const std::u16string_view component = text.substr(0, slash);
        const bool last = slash == std::u16string_view::npos;
        if (last && component.empty() && isSearch && !parsed.folders.empty()) {
            break; // "\SD CARD\ITN\": the folder itself
        }
        if (!IsAllowedComponent(component, last && isSearch, parsed.wildcard)) {
            return std::nullopt;
        }
        if (last) {
            parsed.leaf = component;
            break;
        }
        parsed.folders.emplace_back(component);
        text = text.substr(slash + 1);
    }
    if (!parsed.wildcard && parsed.leaf.empty()) {
        // A search for "\A\B\" names the entry B of folder \A.
        parsed.leaf = parsed.folders.back();
        parsed.folders.pop_back();
    }
    return parsed;
}

} // namespace kalmo::standin
