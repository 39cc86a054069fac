/*
 * Turns the text of /proc/self/mountinfo into MountEntry records, one per well-formed line, and
 * turns the kernel's octal escapes back into bytes. ParseMountInfo cuts the text into lines and
 * hands each to ParseLine. ParseLine takes fields off the front with NextField, reads the numbers
 * with ParseNumber and unescapes root, mount point and type. IsRemovableStorageType checks a type
 * against a fixed list.
 */
#include "platform/MountInfo.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kalmo {
namespace {

// The next blank-separated field of line, taken off its front; empty at the end.
std::string_view NextField(std::string_view& line) {
    // Several blanks in a row count as one separator, and a rest of only blanks gives the empty
    // field that callers take as the end.
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    // For the last field find gives npos, which min clamps to the line's end; for "a b" the field
    // is "a" and line becomes " b".
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

bool ParseNumber(std::string_view text, unsigned& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a prefix, so end must reach the text's end ("12x" fails); empty text and
    // values too large for unsigned fail too.
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseLine(std::string_view line, MountEntry& entry) {
    // mount ID, parent ID, major:minor, root, mount point, options, optional fields..., "-", type, source,
    // super options
    const std::string_view id = NextField(line);
    NextField(line);
    const std::string_view device = NextField(line);
    const std::string_view root = NextField(line);
    const std::string_view mountPoint = NextField(line);
    // The options field must be there but is not kept.
    if (NextField(line).empty()) {
        return false;
    }
    // The optional fields ("shared:1", "master:2", ...) are as many as there are, up to the lone "-".
    for (;;) {
        const std::string_view field = NextField(line);
        // Running out of fields before the lone "-" makes the line malformed.
        if (field.empty()) {
            return false;
        }
        if (field == "-") {
            break;
        }
    }
    const std::string_view type = NextField(line);
    // Device "8:1" splits at the colon into major 8 and minor 1; the source and super options
    // after the type are never read.
    const std::size_t colon = device.find(':');
    if (type.empty() || colon == std::string_view::npos || !ParseNumber(id, entry.id) ||
        !ParseNumber(device.substr(0, colon), entry.major) ||
        !ParseNumber(device.substr(colon + 1), entry.minor)) {
        return false;
    }
    entry.root = UnescapeMountField(root);
    entry.mountPoint = UnescapeMountField(mountPoint);
    entry.type = UnescapeMountField(type);
    return true;
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        MountEntry entry;
        if (ParseLine(text.substr(0, end), entry)) {
            entries.push_back(std::move(entry));
        }
        // Steps past the newline; a last line without one is cut to nothing here, ending the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return entries;
}

std::string UnescapeMountField(std::string_view field) {
    std::string bytes;
    bytes.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Three octal digits make one byte, so the first is at most 3.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' && IsOctalDigit(field[i + 1]) &&
            IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
            bytes.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                              (field[i + 3] - '0')));
            // With the loop's ++i this skips the backslash and all three digits.
            i += 3;
        } else {
            bytes.push_back(field[i]);
        }
    }
    return bytes;
}

bool IsRemovableStorageType(std::string_view type) {
    constexpr std::array<std::string_view, 8> Types = {
        "vfat", "msdos", "fuse.fusefat", "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus",
    };
    for (const std::string_view known : Types) {
        // An exact, case-sensitive match: "VFAT" is not removable storage.
        if (type == known) {
            return true;
        }
    }
    return false;
}

} // namespace kalmo
