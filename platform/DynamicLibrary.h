#pragma once

#include <string>

namespace kalmo {

// A library loaded at run time (dlopen), closed again when the object goes. Not copyable: one object, one
// hold on the library.
class DynamicLibrary {
public:
    // Loads the library; a plain name goes through the ordinary search, which begins at the program's folder.
    explicit DynamicLibrary(const char* fileName);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // Why the load failed; empty when it succeeded.
    const std::string& Error() const { return m_error; }
    // The load of a plain name failed, and the system holds the library only for 32-bit programs: the file
    // the search found is one, or 64-bit Windows keeps one in its folder of 32-bit libraries (SysWOW64),
    // which a 64-bit program's search never reaches. A 32-bit edition of the program would load it. Only a
    // 64-bit Windows program meets this; elsewhere false.
    bool Only32BitFound() const { return m_only32BitFound; }

    // The export of that name, or null when the library has none (or is not open).
    void* SymbolAddress(const char* name) const;

    // The exported function of that name as a typed pointer, or null.
    template <typename Function> Function* GetFunction(const char* name) const {
        return reinterpret_cast<Function*>(SymbolAddress(name));
    }

private:
    void* m_handle;
    std::string m_error;
    bool m_only32BitFound = false;
};

} // namespace kalmo
