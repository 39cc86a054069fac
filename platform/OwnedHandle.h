#pragma once

// Windows only: the handles of the system, each owned by one object that releases it.

#include <utility>
#include <windows.h>

namespace kalmo {

// The value that holds nothing for most handles.
template <typename Handle> constexpr Handle NoHandle() {
    return nullptr;
}
// The value that holds nothing for the handles CreateFile and FindFirstFile return.
inline HANDLE NoFileHandle() {
    return INVALID_HANDLE_VALUE;
}

// Owns one handle and frees it with Free when it is replaced or goes out of scope. Empty() is the value that
// holds nothing.
template <typename Handle, auto Free, Handle (*Empty)() = NoHandle<Handle>> class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : m_handle(handle) {}
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : m_handle(other.Release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Empty(); }
    void Reset(Handle handle = Empty()) {
        if (m_handle != Empty()) {
            Free(m_handle);
        }
        m_handle = handle;
    }
    // Gives the handle up without freeing it.
    Handle Release() { return std::exchange(m_handle, Empty()); }

private:
    Handle m_handle = Empty();
};

inline void CloseOwnedHandle(HANDLE handle) {
    ::CloseHandle(handle);
}
inline void CloseOwnedSearch(HANDLE search) {
    ::FindClose(search);
}

// A file or folder opened with CreateFile.
using OwnedFile = Owned<HANDLE, CloseOwnedHandle, NoFileHandle>;
// A search begun with FindFirstFile.
using OwnedSearch = Owned<HANDLE, CloseOwnedSearch, NoFileHandle>;

} // namespace kalmo
