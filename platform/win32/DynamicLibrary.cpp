#include "platform/DynamicLibrary.h"

#include "platform/SystemError.h"

#include <windows.h>

namespace kalmo {

// A plain name is looked for first in the program's folder, then in the system's folders.
DynamicLibrary::DynamicLibrary(const char* fileName) : m_handle(::LoadLibraryA(fileName)) {
    if (m_handle == nullptr) {
        const DWORD code = ::GetLastError();
        // The file name in front, as the other systems' loaders give it.
        std::string reason = Win32ErrorText(code);
        m_error = std::string(fileName) + ": " +
                  (reason.empty() ? "LoadLibraryA failed with error " + std::to_string(code) : reason);
    }
}

DynamicLibrary::~DynamicLibrary() {
    if (m_handle != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(m_handle));
    }
}

void* DynamicLibrary::SymbolAddress(const char* name) const {
    if (m_handle == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

} // namespace kalmo
