#pragma once

#include <string>

namespace kalmo {

// An error of expat (its enum XML_Error) in German for the user, expat's own words after it in parentheses.
std::string XmlErrorText(int code);

} // namespace kalmo
