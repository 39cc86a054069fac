#include "platform/NameOrder.h"

#include <cstdint>

namespace kalmo {
namespace {

// A key is: the name's runs with letter case left out, EndOfPass, the runs again with letter case weighed,
// EndOfPass, the name's bytes. A run is a number or a text, each beginning with a byte of its kind; a text's
// weights end with EndOfText. Every weight's code begins with a byte above these markers, so a text or a name
// that ends sorts before one that goes on.
constexpr char EndOfText = '\x01';
constexpr char EndOfPass = '\x01';
// Only the first runs of two names can be of different kinds: once runs are equal, the next ones are both
// numbers or both texts. A name that begins with text goes before or after one that begins with a number as
// its first character goes before or after the digit 0.
constexpr char TextBeforeNumbers = '\x02';
constexpr char Number = '\x03';
constexpr char TextAfterNumbers = '\x04';

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

void AppendBigEndian(std::string& key, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        key.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// A weight in a code whose bytes compare as the weights do: one byte (0x02 to 0x7F) for the small ones, two
// (first byte 0x80 to 0xBF), three (0xC0 to 0xDF) or five (0xE0) for larger ones.
void AppendWeight(std::string& key, std::uint32_t weight) {
    if (weight < 0x7E) {
        key.push_back(static_cast<char>(0x02 + weight));
        return;
    }
    weight -= 0x7E;
    if (weight < 0x4000) {
        key.push_back(static_cast<char>(0x80 | (weight >> 8)));
        key.push_back(static_cast<char>(weight & 0xFF));
        return;
    }
    weight -= 0x4000;
    if (weight < 0x200000) {
        key.push_back(static_cast<char>(0xC0 | (weight >> 16)));
        key.push_back(static_cast<char>((weight >> 8) & 0xFF));
        key.push_back(static_cast<char>(weight & 0xFF));
        return;
    }
    key.push_back(static_cast<char>(0xE0));
    AppendBigEndian(key, weight - 0x200000);
}

// A number by its value, whatever its length: its count of digits without the leading zeros, then the digits.
void AppendNumber(std::string& key, std::wstring_view digits) {
    const std::size_t first = digits.find_first_not_of(L'0');
    digits.remove_prefix(first == std::wstring_view::npos ? digits.size() : first);
    key.push_back(Number);
    AppendBigEndian(key, static_cast<std::uint32_t>(digits.size()));
    for (const wchar_t digit : digits) {
        key.push_back(static_cast<char>(digit));
    }
}

// The first character of a text: on Windows a pair of UTF-16 units where it lies beyond U+FFFF.
std::wstring_view FirstCharacter(std::wstring_view text) {
    const bool pair = sizeof(wchar_t) == 2 && text.size() > 1 && text[0] >= 0xD800 && text[0] <= 0xDBFF;
    return text.substr(0, pair ? 2 : 1);
}

} // namespace

std::string NameOrder::EncodedWeights(std::wstring_view text, bool ignoreCase) const {
    std::string encoded;
    for (const char32_t weight : Weights(text, ignoreCase)) {
        AppendWeight(encoded, static_cast<std::uint32_t>(weight));
    }
    return encoded;
}

void NameOrder::AppendRuns(std::string& key, std::wstring_view text, bool ignoreCase,
                           bool beforeNumbers) const {
    std::size_t start = 0;
    while (start < text.size()) {
        const bool digits = IsDigit(text[start]);
        std::size_t end = start;
        while (end < text.size() && IsDigit(text[end]) == digits) {
            ++end;
        }
        const std::wstring_view run = text.substr(start, end - start);
        if (digits) {
            AppendNumber(key, run);
        } else {
            key.push_back(start == 0 && beforeNumbers ? TextBeforeNumbers : TextAfterNumbers);
            key += EncodedWeights(run, ignoreCase);
            key.push_back(EndOfText);
        }
        start = end;
    }
}

std::string NameOrder::SortKey(std::string_view name) const {
    const std::wstring text = Characters(name);
    const bool beforeNumbers =
        !text.empty() && !IsDigit(text[0]) && EncodedWeights(FirstCharacter(text), true) < m_zeroWeights;
    std::string key;
    key.reserve(name.size() * 16);
    AppendRuns(key, text, true, beforeNumbers);
    key.push_back(EndOfPass);
    AppendRuns(key, text, false, beforeNumbers);
    key.push_back(EndOfPass);
    key.append(name);
    return key;
}

bool NameOrder::Before(std::string_view a, std::string_view b) const {
    return SortKey(a) < SortKey(b);
}

const NameOrder& UserNameOrder() {
    static const NameOrder order;
    return order;
}

std::string NameSortKey(std::string_view name) {
    return UserNameOrder().SortKey(name);
}

bool ShownBefore(std::string_view a, std::string_view b) {
    return UserNameOrder().Before(a, b);
}

} // namespace kalmo
