/*
 * Loads a shared library at construction, looks up symbols in it, and closes it on destruction.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace kalmo {

// RTLD_NOW makes an unresolved symbol fail the load here rather than at first call.
DynamicLibrary::DynamicLibrary(const char* fileName) : m_handle(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        const char* error = ::dlerror();
        m_error = error != nullptr ? error : "dlopen failed";
    }
}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
    }
}

void* DynamicLibrary::SymbolAddress(const char* name) const {
    if (m_handle == nullptr) {
        return nullptr;
    }
    return ::dlsym(m_handle, name);
}

} // namespace kalmo
