// Fuzzes the settings file reader with its round trip: what is read and written back reads as the same
// memory, and writing that again gives the same bytes. A route folder stored into any file reads back at the
// next start, less its outer blanks.
#include "settings/IniContent.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const kalmo::IniContent first = kalmo::IniContent::Parse(bytes);
    const std::string written = first.Serialize();
    const kalmo::IniContent second = kalmo::IniContent::Parse(written);
    Check(second == first, "reading what was written gives the same memory");
    Check(second.Serialize() == written, "writing it again gives the same bytes");

    // The folder, taken from the first line of the input, stored into what was read.
    const std::string_view folder = TrimBlanks(bytes.substr(0, bytes.find_first_of("\r\n")));
    kalmo::IniContent stored = first;
    stored.SetValue("Mainform", "CB_DaveruroroPfad_Text", bytes.substr(0, bytes.find_first_of("\r\n")));
    const kalmo::IniContent next = kalmo::IniContent::Parse(stored.Serialize());
    Check(next.Value("mainform", "cb_daveruroropfad_text") == folder, "the stored folder reads back");
    return 0;
}
