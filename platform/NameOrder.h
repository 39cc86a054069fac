#pragma once

#include <string>
#include <string_view>

#ifndef _WIN32
#include <locale.h>
#endif

namespace kalmo {

// The order in which the desktop's file manager lists file names (the program's narrow texts: UTF-8 on Linux,
// the ANSI code page on Windows). Letters go by the locale's rules ("Über" beside "Uber" in German), letter
// case only decides between names that are otherwise the same ("a" beside "A"), and a run of digits counts as
// its number ("Tag 2" before "Tag 10"). Names equal under those rules ("Tag 2" and "Tag 02") go by their
// bytes, so the order is total: it never depends on the order the names came in. Where the narrow encoding is
// UTF-8, a byte that is not UTF-8 (a name written in Latin-1) counts as the Latin-1 letter of that value, as
// the names sent to the handheld take it.
//
// Compared text by text between the numbers, as the file managers do: a name's first difference decides,
// with letter case and accents weighed only where the names are otherwise the same.
class NameOrder {
public:
    // The user's order: on Linux that of LC_COLLATE as the environment sets it (LC_ALL, LC_COLLATE, LANG),
    // whatever the process's own locale; on Windows that of the user's default locale.
    NameOrder();
    // The order of the locale of that name: "de_DE.UTF-8" on Linux, "de-DE" on Windows. A locale the system
    // does not have orders by characters' numbers (Unicode's order) on Linux, by the user's on Windows.
    explicit NameOrder(const std::string& locale);
    ~NameOrder();
    NameOrder(const NameOrder&) = delete;
    NameOrder& operator=(const NameOrder&) = delete;

    // The name's key: one key is less than another (as std::string compares them) exactly when its name comes
    // first, and keys are equal only for equal names. Made once per name, they make sorting many names cheap.
    std::string SortKey(std::string_view name) const;
    // Whether a comes before b; makes both keys.
    bool Before(std::string_view a, std::string_view b) const;

private:
    // The name as characters (UTF-32 on Linux, UTF-16 on Windows).
    std::wstring Characters(std::string_view name) const;
    // The collation's weights of a text without digits, with letter case left out or weighed: one text's
    // weights are less than another's (compared one by one, a shorter one first) exactly when the collation
    // puts it first.
    std::u32string Weights(std::wstring_view text, bool ignoreCase) const;
    // The weights in a code whose bytes compare as they do.
    std::string EncodedWeights(std::wstring_view text, bool ignoreCase) const;
    // The name's runs of digits and of other characters, one after the other; beforeNumbers: the name begins
    // with a character that goes before the digits.
    void AppendRuns(std::string& key, std::wstring_view text, bool ignoreCase, bool beforeNumbers) const;

#ifdef _WIN32
    std::wstring m_locale; // empty: the user's default
#else
    locale_t m_collation;
#endif
    std::string m_zeroWeights; // the digit 0's weights, encoded, letter case left out
};

// The user's order, made at the first call.
const NameOrder& UserNameOrder();
// UserNameOrder().SortKey(name): sort the names of a list by these.
std::string NameSortKey(std::string_view name);
// Whether the file manager shows a before b: UserNameOrder().Before(a, b).
bool ShownBefore(std::string_view a, std::string_view b);

} // namespace kalmo
