/*
 * Checks IniContent by parsing text and serializing it back unchanged, and by lookups and edits on
 * one stored text. The read table gives, for each input, the exact bytes Serialize must return.
 * The lookup and SetValue tests share Stored, whose second, upper-case copy of Mainform shows
 * which copy is used.
 */
#include "settings/IniContent.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kalmo {
namespace {

// One row of the read table: name labels the generated test, file is the input, written is what
// Serialize must return after Parse.
struct ReadCase {
    const char* name;
    std::string file;
    std::string written;
};

// Googletest prints a parameter through this PrintTo, so a failure names the case instead of
// dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReadTest : public testing::TestWithParam<ReadCase> {};

// What a file becomes when it is read and written back unchanged.
TEST_P(IniReadTest, WritesBackWhatWasRead) {
    // Nothing is edited between Parse and Serialize, so any difference is the normalization
    // itself.
    EXPECT_EQ(IniContent::Parse(GetParam().file).Serialize(), GetParam().written);
}

using namespace std::string_literals;

// Each line comes back with CRLF and each section with an empty line after it. Blank lines, lines
// starting with a semicolon and lines before the first section are dropped. "[a]" after "[A]"
// stays a section of its own. The bytes case uses the s literal so the embedded zero byte stays in
// the std::string.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReadTest,
    testing::Values(
        ReadCase{"empty", "", ""},
        ReadCase{"line_ends", "[A]\r\na=1\rb=2\nc=3\n\rd=4", "[A]\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\n\r\n"},
        ReadCase{"comments_blank_lines_and_lines_before_the_first_section",
                 "x=before\r\n; comment\r\n[A]\r\n\r\n   ; indented comment\r\n \t \r\nk=v\r\nk2=v;not a "
                 "comment\r\n",
                 "[A]\r\nk=v\r\nk2=v;not a comment\r\n\r\n"},
        ReadCase{"blanks_around_names_keys_and_values",
                 "  [  Sec Name  ]  \r\n  key  =  value  with blanks \t\r\n plain line \r\n = v\r\nk =\r\n",
                 "[Sec Name]\r\nkey=value  with blanks\r\nplain line\r\n=v\r\nk=\r\n\r\n"},
        ReadCase{"control_characters_count_as_blanks", "\x01[A]\x1f\r\n\tk\x7f = \x02v\x03\r\n",
                 "[A]\r\nk\x7f=v\r\n\r\n"},
        ReadCase{"value_keeps_everything_behind_the_first_equals", "[A]\r\nk = a = b \r\n",
                 "[A]\r\nk=a = b\r\n\r\n"},
        ReadCase{"doubled_section_kept_twice", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n",
                 "[A]\r\nk=1\r\n\r\n[B]\r\n\r\n[a]\r\nk=2\r\n\r\n"},
        ReadCase{"odd_brackets", "[\r\n[]\r\n[\r\n]x[\r\n[a=b]\r\n", "[]\r\n[\r\n]x[\r\n\r\n[a=b]\r\n\r\n"},
        ReadCase{"bytes_kept_as_they_are", "[\xc3\x84]\r\nPfad=/home/j\xc3\xb6rg/\xff\0x\r\n"s,
                 "[\xc3\x84]\r\nPfad=/home/j\xc3\xb6rg/\xff\0x\r\n\r\n"s},
        // A leading byte order mark is no part of the first line, and is written again; one further on is
        // just bytes.
        ReadCase{"byte_order_mark_at_the_start", "\xEF\xBB\xBF[A]\r\nk=v\r\n",
                 "\xEF\xBB\xBF[A]\r\nk=v\r\n\r\n"},
        ReadCase{"byte_order_mark_before_an_empty_file", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        ReadCase{"byte_order_mark_further_on", "[A]\r\n\xEF\xBB\xBFk=v\r\n",
                 "[A]\r\n\xEF\xBB\xBFk=v\r\n\r\n"}),
    [](const testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

// Holds a lower-case key whose value has a second '=', a line without '=', and an upper-case copy
// of Mainform with a key the first copy lacks.
constexpr const char* Stored = "[Mainform]\r\n"
                               "FormVersion=0\r\n"
                               "cb_daveruroropfad_text=/a=b\r\n"
                               "NoEquals\r\n"
                               "[Other]\r\n"
                               "x=1\r\n"
                               "[MAINFORM]\r\n"
                               "FormVersion=7\r\n"
                               "Extra=1\r\n";

TEST(IniContentTest, LooksUpWithoutLetterCaseInTheFirstCopyOfASection) {
    const IniContent content = IniContent::Parse(Stored);
    struct Lookup {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // Extra lies only in the second copy, NoEquals has no '=' so it is no key, and x lies only in
    // [Other]; all three find nothing.
    for (const Lookup& l :
         {Lookup{"Mainform", "FormVersion", "0"}, Lookup{"mAINFORM", "formversion", "0"},
          Lookup{"Mainform", "CB_DaveruroroPfad_Text", "/a=b"}, Lookup{"other", "X", "1"},
          Lookup{"Mainform", "Extra", std::nullopt}, Lookup{"Mainform", "NoEquals", std::nullopt},
          Lookup{"Mainform", "x", std::nullopt}, Lookup{"Missing", "x", std::nullopt}}) {
        SCOPED_TRACE(std::string(l.section) + " / " + l.key);
        const std::optional<std::string_view> value = content.Value(l.section, l.key);
        // Presence and text are compared apart, so a found empty value cannot pass for a missing
        // one.
        EXPECT_EQ(value.has_value(), l.value.has_value());
        EXPECT_EQ(std::string(value.value_or("")), l.value.value_or(""));
    }
}

TEST(IniContentTest, SetValueReplacesInPlaceAddsAtTheEndOfTheSectionAndAddsNewSectionsAtTheEnd) {
    IniContent content = IniContent::Parse(Stored);
    // Replaces the lower-case line where it stands; the key is then written in the spelling given
    // here.
    content.SetValue("Mainform", "CB_DaveruroroPfad_Text", "/neu");
    // MAINFORM matches the first copy, so the new key lands after NoEquals, not in the second
    // copy.
    content.SetValue("MAINFORM", "NeuerSchluessel", "");
    content.SetValue("Neu", "k", "v");
    EXPECT_EQ(content.Serialize(), "[Mainform]\r\n"
                                   "FormVersion=0\r\n"
                                   "CB_DaveruroroPfad_Text=/neu\r\n"
                                   "NoEquals\r\n"
                                   "NeuerSchluessel=\r\n"
                                   "\r\n"
                                   "[Other]\r\n"
                                   "x=1\r\n"
                                   "\r\n"
                                   "[MAINFORM]\r\n"
                                   "FormVersion=7\r\n"
                                   "Extra=1\r\n"
                                   "\r\n"
                                   "[Neu]\r\n"
                                   "k=v\r\n"
                                   "\r\n");
    // A value set to empty is found as an empty string, not as absent.
    EXPECT_EQ(content.Value("Mainform", "NeuerSchluessel"), std::optional<std::string_view>(""));
}

} // namespace
} // namespace kalmo
