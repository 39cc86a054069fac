#pragma once

#include "intake/UThreadStringList.h"

namespace kalmo {

// Holds a shared list's lock for a sequence of operations that another thread must not split, such as a
// look-up and the change that depends on it.
class ListHold {
public:
    explicit ListHold(TThreadStringList& list) : m_list(list), m_lines(list.LockList()) {}
    ~ListHold() { m_list.UnlockList(); }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;
    TStringList& Lines() { return m_lines; }

private:
    TThreadStringList& m_list;
    TStringList& m_lines;
};

} // namespace kalmo
