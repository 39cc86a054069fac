/*
 * Reads settings text into an ordered list of sections whose lines are already normalized. Lookups
 * and updates then work on the stored strings alone, and Serialize writes them back in order.
 * Lines are cut from the bytes in one pass, trimmed, and filed under the section opened last.
 * Section and key names are compared with SameText.
 */
#include "settings/IniContent.h"

#include "platform/TextCompare.h"

namespace kalmo {
namespace {

// Blanks are every byte up to the space, control characters included, as the files were always trimmed.
bool IsBlank(char c) {
    // Tab, CR and every other control byte count as blanks. The bytes of UTF-8 sequences all lie
    // above the space, so they stay.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool KeyMatches(std::string_view line, std::string_view key) {
    // Only the text before the first "=" is compared, and a line without one matches no key.
    // Stored keys are already trimmed.
    const std::size_t equals = line.find('=');
    return equals != std::string_view::npos && SameText(line.substr(0, equals), key);
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

IniContent IniContent::Parse(std::string_view bytes) {
    IniContent content;
    // Left in place, the mark would make "[Mainform]" a line before any section, and every key of it lost.
    if (bytes.starts_with(ByteOrderMark)) {
        bytes.remove_prefix(ByteOrderMark.size());
        content.m_byteOrderMark = true;
    }
    IniSection* current = nullptr;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        } else if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n') {
            ++next;
        }
        const std::string_view line = Trim(bytes.substr(start, end - start));
        start = next;

        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // "[ Mainform ]" names "Mainform", and "[]" opens a section with an empty name.
            content.m_sections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
            // The pointer is taken after each push_back, the only call that grows the vector, so
            // it never points at old storage when used.
            current = &content.m_sections.back();
            continue;
        }
        if (current == nullptr) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            current->Lines.emplace_back(line);
        } else {
            // "Width = 5" is kept as "Width=5".
            std::string keyed(Trim(line.substr(0, equals)));
            keyed += '=';
            keyed += Trim(line.substr(equals + 1));
            current->Lines.push_back(std::move(keyed));
        }
    }
    return content;
}

std::string IniContent::Serialize() const {
    std::string bytes(m_byteOrderMark ? ByteOrderMark : std::string_view());
    for (const IniSection& section : m_sections) {
        bytes += '[';
        bytes += section.Name;
        bytes += "]\r\n";
        for (const std::string& line : section.Lines) {
            bytes += line;
            bytes += "\r\n";
        }
        bytes += "\r\n";
    }
    return bytes;
}

std::size_t IniContent::FindSection(std::string_view name) const {
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        if (SameText(m_sections[i].Name, name)) {
            return i;
        }
    }
    return m_sections.size();
}

std::optional<std::string_view> IniContent::Value(std::string_view section, std::string_view key) const {
    const std::size_t found = FindSection(section);
    if (found == m_sections.size()) {
        return std::nullopt;
    }
    for (const std::string& line : m_sections[found].Lines) {
        if (KeyMatches(line, key)) {
            // The view points into the stored line and holds only until the content is next
            // changed. For "a=b=c" it gives "b=c".
            return std::string_view(line).substr(line.find('=') + 1);
        }
    }
    return std::nullopt;
}

void IniContent::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const std::size_t found = FindSection(section);
    if (found == m_sections.size()) {
        // The new section's index equals the old count that FindSection returned, so the next line
        // reaches it. With 3 sections, the new one lands at index 3.
        m_sections.push_back({std::string(section), {}});
    }
    std::vector<std::string>& lines = m_sections[found].Lines;
    std::string line(key);
    line += '=';
    line += value;
    for (std::string& existing : lines) {
        if (KeyMatches(existing, key)) {
            // The key takes the spelling given here: setting "width" to 7 turns the line "Width=5"
            // into "width=7".
            existing = std::move(line);
            return;
        }
    }
    lines.push_back(std::move(line));
}

} // namespace kalmo
