#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kalmo {

// The list index error: "Listenindex überschreitet das Maximum (<index>)".
class EStringListError : public std::out_of_range {
public:
    explicit EStringListError(int index);
};

// An ordered, unsorted list of texts. IndexOf finds the first line equal to a text with letter case ignored
// under the user's locale (SameText), at the cost of a hash probe.
class TStringList {
public:
    int Add(std::string s); // appends, returns the new index; never looks for an equal line
    void Delete(int index); // EStringListError outside 0 .. Count-1
    void Clear();
    int IndexOf(std::string_view s) const; // -1 when absent
    int Count() const;
    const std::string& Get(int index) const; // EStringListError outside 0 .. Count-1
    const std::vector<std::string>& Lines() const;

private:
    void CheckIndex(int index) const;
    void RebuildIndex() const;

    std::vector<std::string> m_lines;
    std::vector<std::string> m_folded; // FoldCase of each line, kept beside it so a rebuild folds nothing
    // Folded text -> index of its first line. Add keeps it current; Delete only marks it stale, and the next
    // IndexOf rebuilds it, so that a run of deletions costs one rebuild.
    mutable std::unordered_map<std::string, int> m_firstIndex;
    mutable bool m_indexStale = false;
};

// A TStringList behind a recursive lock: every operation takes the lock for its one inner call and releases
// it on every way out, also when the call fails. The destructor waits for an operation in progress on another
// thread; once it has begun, no other thread may call the list.
class TThreadStringList {
public:
    TThreadStringList();
    ~TThreadStringList();
    TThreadStringList(const TThreadStringList&) = delete;
    TThreadStringList& operator=(const TThreadStringList&) = delete;

    TStringList& LockList();
    void UnlockList();

    int Add(const std::string& s);
    // Adds s unless an equal line (letter case ignored) is there already: the look-up and the add under one
    // hold of the lock, so that two threads never add one text twice. True when it was added.
    bool AddIfAbsent(const std::string& s);
    // Deletes the first line equal to s (letter case ignored), looked up and deleted under one hold of the
    // lock. True when there was one.
    bool DeleteIfPresent(std::string_view s);
    void Delete(int index);
    void Clear();
    int IndexOf(std::string_view s);
    int Count();
    std::string Get(int index);
    // A copy of all lines under one hold of the lock: a consistent view of a list that another thread
    // changes.
    std::vector<std::string> Lines();

private:
    std::unique_ptr<TStringList> FList;
    std::recursive_mutex FLock;
};

} // namespace kalmo
