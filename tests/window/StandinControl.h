#pragma once

#include <string>

namespace kalmo::test {

// The stand-in handheld's control entry points, reached in the library the program has loaded.
class Standin {
public:
    static void SetDeviceRoot(const std::string& path);
    static void SetConnectDelay(int milliseconds);
    // A fault list of the stand-in ("write", "delete*1", ...); empty for none.
    static void SetFaults(const std::string& faults);
};

} // namespace kalmo::test
