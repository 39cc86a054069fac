#include "platform/NameOrder.h"

#include "tests/support/NarrowText.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace kalmo {
namespace {

// Names in the order a list shows them: each group before the next; the names of one group (the same but
// for letter case) side by side in an order the locale decides.
using Groups = std::vector<std::vector<std::string>>;

struct OrderCase {
    const char* label;
    Groups groups;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.label;
}

// The names written in UTF-8 as the program's narrow encoding has them; nothing when it cannot hold them.
std::optional<Groups> Narrow(const Groups& groups) {
    Groups narrow;
    for (const auto& group : groups) {
        narrow.emplace_back();
        for (const std::string& name : group) {
            const std::optional<std::string> converted = test::Narrow(name);
            if (!converted) {
                return std::nullopt;
            }
            narrow.back().push_back(*converted);
        }
    }
    return narrow;
}

// Every pair both ways, so the order is total and its keys agree with it: a key equal to another's, or a
// name before itself, fails as well as a wrong order.
void ExpectOrder(const NameOrder& order, const Groups& groups) {
    std::vector<std::pair<std::string, std::size_t>> names;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const std::string& name : groups[g]) {
            names.emplace_back(name, g);
        }
    }
    for (const auto& [a, groupA] : names) {
        EXPECT_FALSE(order.Before(a, a)) << testing::PrintToString(a);
        for (const auto& [b, groupB] : names) {
            if (a == b) {
                continue;
            }
            SCOPED_TRACE(testing::PrintToString(a) + " and " + testing::PrintToString(b));
            EXPECT_NE(order.SortKey(a), order.SortKey(b));
            EXPECT_NE(order.Before(a, b), order.Before(b, a));
            if (groupA < groupB) {
                EXPECT_TRUE(order.Before(a, b));
            }
        }
    }
}

class AnyLocaleOrderTest : public testing::TestWithParam<OrderCase> {};

// What holds in every locale, the test program's own (C.UTF-8; under Wine the user's default) among them.
TEST_P(AnyLocaleOrderTest, UserOrder) {
    const std::optional<Groups> groups = Narrow(GetParam().groups);
    if (!groups) {
        GTEST_SKIP() << "the narrow encoding cannot hold these names";
    }
    ExpectOrder(UserNameOrder(), *groups);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnyLocaleOrderTest,
    testing::Values(
        OrderCase{"DigitsAsNumbers", {{"Tag 1"}, {"Tag 2"}, {"Tag 10"}, {"Tag 100"}, {"Tag a"}}},
        OrderCase{"NumbersFirst", {{"1 Tour"}, {"2 Tour"}, {"10 Tour"}, {"Abend"}}},
        OrderCase{"SeveralNumbers", {{"Tag 2 Teil 10"}, {"Tag 10 Teil 2"}, {"Tag 10 Teil 10"}}},
        OrderCase{"BeforeTheExtension", {{"Route 9.txt"}, {"Route 10.txt"}, {"Route 10a.txt"}}},
        OrderCase{"LongerThanAnyInteger", {{"n 9"}, {"n 99999999999999999999"}, {"n 100000000000000000000"}}},
        // The same number with leading zeros: by the bytes, once the rest of the name has not decided.
        OrderCase{"LeadingZeros", {{"x 007"}, {"x 7"}, {"x 08"}, {"x 8"}, {"x 08 b"}}},
        OrderCase{"CaseSideBySide", {{"a", "A"}, {"b", "B"}}},
        OrderCase{"CaseDoesNotGoBeforeLetters", {{"apfel"}, {"Banane"}, {"birne"}, {"Clementine"}}},
        // Letter case in front of a number does not outweigh the number.
        OrderCase{"CaseDoesNotGoBeforeNumbers", {{"tag 2"}, {"Tag 3"}, {"tag 10"}, {"TAG 11"}}}));

#ifdef _WIN32
constexpr const char* German = "de-DE";
#else
constexpr const char* German = "de_DE.UTF-8";
#endif

// The German locale, which these machines do not have: built for the tests (by localedef, from Debian's
// locales) into a folder of its own, which LOCPATH names while a test looks for it.
class GermanOrderTest : public testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        if (std::string(KALMO_TEST_LOCALES).empty()) {
            GTEST_SKIP() << "no German locale was built: localedef and the locales package are missing";
        }
        const char* before = std::getenv("LOCPATH");
        m_locPath = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        ::setenv("LOCPATH", KALMO_TEST_LOCALES, 1);
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        if (m_locPath) {
            ::setenv("LOCPATH", m_locPath->c_str(), 1);
        } else {
            ::unsetenv("LOCPATH");
        }
#endif
    }

    // The order of that locale (the user's when null), looked for where LOCPATH says. glibc's newlocale never
    // frees the list of folders it makes of LOCPATH: a leak of the C library's, not of NameOrder.
    static std::unique_ptr<NameOrder> Order(const char* locale) {
#ifdef __SANITIZE_ADDRESS__
        const __lsan::ScopedDisabler glibcKeepsItsSearchList;
#endif
        return locale != nullptr ? std::make_unique<NameOrder>(locale) : std::make_unique<NameOrder>();
    }

    std::optional<std::string> m_locPath;
};

TEST_F(GermanOrderTest, UmlautsWithTheirLetters) {
    // The text before a number decides first: "Über 10" before "Ufer".
    const std::optional<Groups> groups = Narrow({{"Apfel"},
                                                 {"Uber"},
                                                 {"\303\234ber", "\303\274ber"}, // Über, über
                                                 {"\303\234ber 2", "\303\274ber 2"},
                                                 {"\303\234ber 10"},
                                                 {"Ufer"},
                                                 {"Zebra"}});
    ASSERT_TRUE(groups);
    ExpectOrder(*Order(German), *groups);
}

#ifndef _WIN32
// A name that is not UTF-8 (Latin-1 "Grün") takes its place by its Latin-1 letters, beside the same name in
// UTF-8.
TEST_F(GermanOrderTest, Latin1NameAmongUtf8Names) {
    ExpectOrder(*Order(German), {{"Grun"},
                                 {"Gr\303\274n", "Gr\374n"}, // Grün in UTF-8 and in Latin-1
                                 {"Grund"},
                                 {"Gr\374nde"},
                                 {"Gr\303\274ne"},
                                 {"\377x", "\303\277x"}}); // ÿx in Latin-1 and in UTF-8
}

// The user's order is the environment's, not the process's locale (which the test main sets to C.UTF-8).
TEST_F(GermanOrderTest, UserOrderFollowsTheEnvironment) {
    const char* before = std::getenv("LC_ALL");
    const std::optional<std::string> lcAll =
        before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("LC_ALL", German, 1);
    const std::unique_ptr<NameOrder> order = Order(nullptr);
    if (lcAll) {
        ::setenv("LC_ALL", lcAll->c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
    EXPECT_TRUE(order->Before("\303\234ber", "Ufer"));
}

// Under C.UTF-8 the collation is by the characters' numbers: the umlauts after every letter of ASCII, letter
// case still side by side.
TEST(NameOrderTest, CodePointOrderUnderCUtf8) {
    const NameOrder order("C.UTF-8");
    ExpectOrder(order,
                {{"Apfel"}, {"Zebra"}, {"\303\204rger", "\303\244rger"}, {"\303\234ber", "\303\274ber"}});
}
#else
// Wine takes the user's locale from LC_ALL: the test program runs once more with a Swedish user (a locale
// built for the tests, which LOCPATH names), whose order puts "ä" after "z", as the default order does not.
TEST(NameOrderTest, UserOrderFollowsTheUsersLocale) {
    if (std::getenv("KALMO_SWEDISH_USER") == nullptr) {
        GTEST_SKIP() << "runs in kalmo_platform_tests_swedish_user";
    }
    wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
    ::GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH);
    ASSERT_EQ(std::wstring(user), L"sv-SE");
    const std::optional<Groups> groups = Narrow({{"Apfel"}, {"Zebra"}, {"\303\244rger"}}); // ärger
    ASSERT_TRUE(groups);
    ExpectOrder(UserNameOrder(), *groups);
    ExpectOrder(NameOrder(German), {(*groups)[0], (*groups)[2], (*groups)[1]});
}
#endif

} // namespace
} // namespace kalmo
