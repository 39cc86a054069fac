#pragma once

#include <string>

namespace kalmo {

// Errors cross the layer as errno values on every system. The system's text for one, in the user's language:
// on Windows the system message of the matching Win32 error where there is one, elsewhere strerror's.
std::string SystemErrorText(int error);

#ifdef _WIN32
// The errno value for a Win32 error code (GetLastError()): the one mapping the Windows implementation uses.
// Codes without a closer match give EIO.
int ErrnoFromWin32(unsigned long error);
// errno = ErrnoFromWin32(GetLastError()).
void SetErrnoFromLastError();
// The system's message for a Win32 error code in the user's language, without a closing line break; empty
// when the system has none.
std::string Win32ErrorText(unsigned long code);
#endif

} // namespace kalmo
