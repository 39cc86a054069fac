/*
 * Keeps lines in the order they were added, a case-folded copy of each, and a hash map from folded
 * text to the first index holding it, which IndexOf searches. Add updates the map in place, while
 * Delete only marks it stale and the next IndexOf rebuilds it from the folded copies.
 * TThreadStringList owns one TStringList on the heap and runs each public operation under a
 * ListHold on itself. Every LockList must be matched by an UnlockList.
 */
#include "intake/UThreadStringList.h"

#include "intake/ListHold.h"
#include "platform/TextCompare.h"

namespace kalmo {

EStringListError::EStringListError(int index)
    : std::out_of_range("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")") {}

// Folding happens before anything is pushed, so a throw there leaves the list untouched.
int TStringList::Add(std::string s) {
    std::string folded = FoldCase(s);
    const int index = Count();
    m_folded.push_back(folded);
    // m_folded and m_lines must stay the same length, so if the line cannot be stored, the folded
    // copy pushed just before is taken back.
    try {
        m_lines.push_back(std::move(s));
    } catch (...) {
        m_folded.pop_back();
        throw;
    }
    if (!m_indexStale) {
        try {
            // try_emplace leaves an existing entry alone, so a second line with the same folded
            // text keeps the map pointing at the earlier index.
            m_firstIndex.try_emplace(std::move(folded), index);
        } catch (...) {
            // The line is in; only the look-up table missed it. The next IndexOf builds the table afresh.
            m_firstIndex.clear();
            m_indexStale = true;
        }
    }
    return index;
}

// Every later line moves down one place, so the map is dropped rather than patched.
void TStringList::Delete(int index) {
    CheckIndex(index);
    m_lines.erase(m_lines.begin() + index);
    m_folded.erase(m_folded.begin() + index);
    m_firstIndex.clear();
    m_indexStale = true;
}

void TStringList::Clear() {
    m_lines.clear();
    m_folded.clear();
    m_firstIndex.clear();
    // An empty map matches an empty list, so the map counts as current again.
    m_indexStale = false;
}

int TStringList::IndexOf(std::string_view s) const {
    // An empty list needs no rebuild and no folding.
    if (m_lines.empty()) {
        return -1;
    }
    if (m_indexStale) {
        RebuildIndex();
    }
    const auto found = m_firstIndex.find(FoldCase(s));
    return found == m_firstIndex.end() ? -1 : found->second;
}

int TStringList::Count() const {
    return static_cast<int>(m_lines.size());
}

const std::string& TStringList::Get(int index) const {
    CheckIndex(index);
    return m_lines[static_cast<std::size_t>(index)];
}

const std::vector<std::string>& TStringList::Lines() const {
    return m_lines;
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) {
        throw EStringListError(index);
    }
}

void TStringList::RebuildIndex() const {
    m_firstIndex.clear();
    try {
        // Sized for every line up front so the loop does not rehash.
        m_firstIndex.reserve(m_folded.size());
        for (std::size_t i = 0; i < m_folded.size(); ++i) {
            m_firstIndex.try_emplace(m_folded[i], static_cast<int>(i)); // keeps the first of equal lines
        }
    } catch (...) {
        m_firstIndex.clear(); // still stale: the next IndexOf tries again
        throw;
    }
    m_indexStale = false;
}

TThreadStringList::TThreadStringList() : FList(std::make_unique<TStringList>()) {}

TThreadStringList::~TThreadStringList() {
    // Taking the lock first waits for an operation that another thread has begun.
    LockList();
    FList.reset();
    UnlockList();
}

TStringList& TThreadStringList::LockList() {
    FLock.lock();
    return *FList;
}

void TThreadStringList::UnlockList() {
    FLock.unlock();
}

int TThreadStringList::Add(const std::string& s) {
    ListHold list(*this);
    return list->Add(s);
}

bool TThreadStringList::AddIfAbsent(const std::string& s) {
    ListHold list(*this);
    if (list->IndexOf(s) != -1) {
        return false;
    }
    list->Add(s);
    return true;
}

bool TThreadStringList::DeleteIfPresent(std::string_view s) {
    ListHold list(*this);
    const int index = list->IndexOf(s);
    if (index == -1) {
        return false;
    }
    list->Delete(index);
    return true;
}

void TThreadStringList::Delete(int index) {
    ListHold list(*this);
    list->Delete(index);
}

void TThreadStringList::Clear() {
    ListHold list(*this);
    list->Clear();
}

int TThreadStringList::IndexOf(std::string_view s) {
    ListHold list(*this);
    return list->IndexOf(s);
}

int TThreadStringList::Count() {
    ListHold list(*this);
    return list->Count();
}

// Returns a copy taken while the list is held, not a reference into it.
std::string TThreadStringList::Get(int index) {
    ListHold list(*this);
    return list->Get(index);
}

std::vector<std::string> TThreadStringList::Lines() {
    ListHold list(*this);
    return list->Lines();
}

} // namespace kalmo
