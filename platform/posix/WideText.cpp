#include "platform/WideText.h"

#include "platform/Utf8.h"

namespace kalmo {

bool ToDevicePath(std::string_view text, DevicePathBuffer& buffer) {
    buffer.fill(0);
    std::size_t used = 0;
    if (!utf8::ToUtf16Lenient(text, buffer.data(), buffer.size() - 1, used)) {
        buffer.fill(0);
        return false;
    }
    return true;
}

std::string FromUtf16(const char16_t* units, std::size_t maxUnits) {
    return utf8::FromUtf16(units, maxUnits);
}

} // namespace kalmo
