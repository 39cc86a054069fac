/*
 * Adds SEM_FAILCRITICALERRORS to this thread's error mode while the object lives, so drive errors
 * bring up no system box. The destructor restores the earlier mode.
 */
#include "platform/QuietDriveErrors.h"

#include <windows.h>

namespace kalmo {

QuietDriveErrors::QuietDriveErrors() {
    DWORD previous = 0;
    if (::SetThreadErrorMode(::GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &previous)) {
        m_previous = previous;
    } else {
        m_previous = ::GetThreadErrorMode();
    }
}

QuietDriveErrors::~QuietDriveErrors() {
    ::SetThreadErrorMode(static_cast<DWORD>(m_previous), nullptr);
}

} // namespace kalmo
