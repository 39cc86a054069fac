#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kalmo {

// What the error window shows, the same in every face: the errors since the user last closed it, oldest
// first, each with the time it came and an empty line between two, so that one is told from the next. An
// error that repeats the one before it counts up on its entry instead of adding another, and the oldest
// entries go once there are too many: an error that comes back every second must not grow the window without
// end. Messages are the program's narrow bytes, kept as they are.
class ErrorLog {
public:
    static constexpr std::size_t MaxEntries = 100;

    // time: when it came, "14:05:09".
    void Add(std::string_view message, std::string_view time);
    // The user closed the window: what was shown is not shown again with the next error.
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }

    // The entries, each "[14:05:09] message", and " (3×, zuletzt 14:05:11)" behind it when it came three
    // times in a row (the sign in UTF-8, as the program's own texts); an empty line between two, lineBreak
    // ending the lines.
    std::string Text(std::string_view lineBreak) const;

private:
    struct Entry {
        std::string message;
        std::string first; // when it came first, and last
        std::string last;
        int count;
    };

    std::deque<Entry> m_entries;
};

} // namespace kalmo
