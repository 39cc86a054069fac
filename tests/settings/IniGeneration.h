#pragma once

#include "settings/IniContent.h"

#include <string>

namespace kalmo::test {

// The settings text that the kill test's writer stores in one generation: large, so that a kill often lands
// in the middle of writing, and every value names its generation, so that a file mixed of two generations
// shows.
inline IniContent GenerationContent(long generation) {
    IniContent content;
    const std::string tag = "generation " + std::to_string(generation);
    content.SetValue("Mainform", "Generation", std::to_string(generation));
    for (int i = 0; i < 64; ++i) {
        content.SetValue("Mainform", "Key" + std::to_string(i),
                         tag + " " + std::string(32000, static_cast<char>('a' + i % 26)) + tag);
    }
    return content;
}

} // namespace kalmo::test
