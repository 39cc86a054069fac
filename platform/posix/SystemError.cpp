#include "platform/SystemError.h"

#include <cstring>

namespace kalmo {

std::string SystemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not be the buffer; it never fails.
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace kalmo
