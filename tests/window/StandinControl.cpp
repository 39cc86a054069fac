#include "tests/window/StandinControl.h"

#include "standin/StandinControl.h"

#include <dlfcn.h>
#include <stdexcept>

namespace kalmo::test {
namespace {

// RAPI.DLL is found beside the test program, as it is beside Kalmo.
template <typename Function> Function* Entry(const char* name) {
    // Each instantiation of Entry keeps its own handle, opened once on its first call. A failed
    // open leaves it null for good, so every later call throws again.
    static void* const library = ::dlopen("RAPI.DLL", RTLD_NOW);
    if (library == nullptr) {
        throw std::runtime_error(std::string("RAPI.DLL: ") + ::dlerror());
    }
    auto* entry = reinterpret_cast<Function*>(::dlsym(library, name));
    if (entry == nullptr) {
        throw std::runtime_error(std::string("RAPI.DLL has no ") + name);
    }
    return entry;
}

} // namespace

void Standin::SetDeviceRoot(const std::string& path) {
    Entry<RapiStandinSetDeviceRootFn>("RapiStandinSetDeviceRoot")(path.c_str());
}

void Standin::SetConnectDelay(int milliseconds) {
    Entry<RapiStandinSetConnectDelayFn>("RapiStandinSetConnectDelay")(milliseconds);
}

void Standin::SetFaults(const std::string& faults) {
    // A zero result means the library refused the list.
    if (Entry<RapiStandinSetFaultsFn>("RapiStandinSetFaults")(faults.c_str()) == 0) {
        throw std::invalid_argument("not a fault list: " + faults);
    }
}

} // namespace kalmo::test
