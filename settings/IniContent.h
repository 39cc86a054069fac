#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// One section of the settings text: its name as first seen, and its lines, each "key=value" or a line without
// "=" kept as it was read.
struct IniSection {
    std::string Name;
    std::vector<std::string> Lines;

    friend bool operator==(const IniSection&, const IniSection&) = default;
};

// The whole settings file in memory, by the rules of the INI files the program has always written:
// - reading: lines end at CR LF, CR or LF; blanks (every byte up to the space) are cut from both ends of each
//   line; empty lines, comments (";") and lines before the first section are dropped; "[name]" opens a
//   section; a line with "=" becomes key "=" value with the blanks around both cut; a line without "=" stays
//   as it is;
// - sections and keys match without regard to letter case; a section that occurs twice is kept twice, and
//   values are looked up (and set) in its first copy;
// - writing: "[name]", the lines, one empty line after each section, every line ending in CR LF.
// A UTF-8 byte order mark at the start (an editor's "UTF-8 with BOM") is no part of the first line: it is
// skipped when reading and written again in front of the text, so the file keeps the form its editor chose.
class IniContent {
public:
    static IniContent Parse(std::string_view bytes);
    std::string Serialize() const;

    // The text behind the first "=" of the key's line, or nothing when the section or the key is missing.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // An existing key has its line replaced where it stands, under the key as given here; a new key goes to
    // the end of its section, a new section to the end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::vector<IniSection>& Sections() const { return m_sections; }
    bool HasByteOrderMark() const { return m_byteOrderMark; }
    bool Empty() const { return m_sections.empty(); }

    friend bool operator==(const IniContent&, const IniContent&) = default;

private:
    // The index of the first section of that name, or the count of sections.
    std::size_t FindSection(std::string_view name) const;

    std::vector<IniSection> m_sections;
    bool m_byteOrderMark = false;
};

} // namespace kalmo
