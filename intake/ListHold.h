#pragma once

#include "intake/UThreadStringList.h"

namespace kalmo {

// Holds a shared list's lock from construction to destruction: LockList on the way in, UnlockList on every
// way out. For one operation, or for a sequence that another thread must not split, such as a look-up and the
// change that depends on it.
class ListHold {
public:
    explicit ListHold(TThreadStringList& list) : m_list(list), m_inner(list.LockList()) {}
    ~ListHold() { m_list.UnlockList(); }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;

    TStringList& operator*() const { return m_inner; }
    TStringList* operator->() const { return &m_inner; }

private:
    TThreadStringList& m_list;
    TStringList& m_inner;
};

} // namespace kalmo
