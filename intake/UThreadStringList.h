#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kalmo {

// The list index error: "Listenindex überschreitet das Maximum (<index>)".
class EStringListError : public std::out_of_range {
public:
    explicit EStringListError(int index);
};

// An ordered, unsorted list of texts. IndexOf finds the first line equal to a text with letter case ignored under
// the user's locale, at the cost of a hash probe.
class TStringList {
public:
    int Add(std::string s);                   // appends, returns the new index; never looks for an equal line
    void Delete(int index);                   // EStringListError outside 0 .. Count-1
    void Clear();
    int IndexOf(std::string_view s) const;    // -1 when absent
    int Count() const;
    const std::string& Get(int index) const;  // EStringListError outside 0 .. Count-1
    const std::vector<std::string>& Lines() const;

private:
    // implementation's own
};

// A TStringList behind a recursive lock: every operation takes the lock for its one inner call and releases it on
// every way out, also when the call fails. The destructor waits for an operation in progress on another thread.
class TThreadStringList {
public:
    TThreadStringList();
    ~TThreadStringList();
    TThreadStringList(const TThreadStringList&) = delete;
    TThreadStringList& operator=(const TThreadStringList&) = delete;

    TStringList& LockList();
    void UnlockList();

    int Add(const std::string& s);
    void Delete(int index);
    void Clear();
    int IndexOf(std::string_view s);
    int Count();
    std::string Get(int index);
    // A copy of all lines under one hold of the lock: a consistent view of a list that another thread changes.
    std::vector<std::string> Lines();
};

} // namespace kalmo
