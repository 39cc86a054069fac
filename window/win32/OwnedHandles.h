#pragma once

#include <utility>
#include <windows.h>

namespace kalmo::win32 {

// Owns one handle and releases it with Release when it is replaced or goes out of scope.
template <typename Handle, auto Release> class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : m_handle(handle) {}
    ~Owned() { Reset(); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_handle, nullptr));
        }
        return *this;
    }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset(Handle handle = nullptr) {
        if (m_handle != nullptr) {
            Release(m_handle);
        }
        m_handle = handle;
    }

private:
    Handle m_handle = nullptr;
};

inline void DeleteFont(HFONT font) {
    ::DeleteObject(font);
}
inline void DestroyOwnedIcon(HICON icon) {
    ::DestroyIcon(icon);
}
inline void DestroyOwnedWindow(HWND window) {
    ::DestroyWindow(window);
}

using OwnedFont = Owned<HFONT, DeleteFont>;
using OwnedIcon = Owned<HICON, DestroyOwnedIcon>;
using OwnedWindow = Owned<HWND, DestroyOwnedWindow>;

} // namespace kalmo::win32
