/*
 * Keeps the first MaxBytes of a sequence of UTF-8 parts. Append cuts the part that crosses the cap
 * at a character start and sets m_full, which drops every later part. Take trims blanks and resets
 * the object through Clear.
 */
#include "conversion/CappedText.h"

#include "platform/Utf8.h"

namespace kalmo {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void CappedText::Append(std::string_view part) {
    if (m_full) {
        return;
    }
    if (m_text.size() + part.size() > MaxBytes) {
        std::size_t end = MaxBytes - m_text.size();
        // part[end] exists since end < part.size(); backing off continuation bytes keeps whole
        // characters and may leave up to three bytes unused.
        while (end > 0 && utf8::IsContinuation(static_cast<unsigned char>(part[end]))) {
            --end;
        }
        part = part.substr(0, end);
        m_full = true;
    }
    m_text.append(part);
}

std::string CappedText::Take() {
    std::string_view text = m_text;
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    std::string taken(text);
    Clear();
    return taken;
}

void CappedText::Clear() {
    m_text.clear();
    m_full = false;
}

} // namespace kalmo
