/*
 * Keeps the error window's entries in a bounded deque and renders them as one text.
 */
#include "window/ErrorLog.h"

namespace kalmo {

void ErrorLog::Add(std::string_view message, std::string_view time) {
    // Only the newest entry is compared, so A, B, A gives three entries.
    if (!m_entries.empty() && m_entries.back().message == message) {
        ++m_entries.back().count;
        m_entries.back().last = time;
        return;
    }
    m_entries.push_back({std::string(message), std::string(time), std::string(time), 1});
    // The 101st entry pushes the oldest out.
    if (m_entries.size() > MaxEntries) {
        m_entries.pop_front();
    }
}

std::string ErrorLog::Text(std::string_view lineBreak) const {
    std::string text;
    for (const Entry& entry : m_entries) {
        if (!text.empty()) {
            text += lineBreak;
            text += lineBreak;
        }
        text += "[" + entry.first + "] " + entry.message;
        // An entry seen once shows only its first time.
        if (entry.count > 1) {
            text += " (" + std::to_string(entry.count) + "×, zuletzt " + entry.last + ")";
        }
    }
    return text;
}

} // namespace kalmo
