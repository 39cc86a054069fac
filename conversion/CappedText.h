#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalmo {

// The text of one element that a parser keeps (a name), collected from the parts the XML reader hands on: the
// first MaxBytes are kept and the rest is dropped, so a text node of a gigabyte costs nothing.
class CappedText {
public:
    static constexpr std::size_t MaxBytes = 4096;

    // Appends a part of UTF-8 text, up to the cap, never cutting a character.
    void Append(std::string_view part);
    // The text without white space at either end; empty afterwards.
    std::string Take();
    void Clear();

private:
    std::string m_text;
    bool m_full = false;
};

} // namespace kalmo
