#include "platform/DynamicLibrary.h"

#include "platform/SystemError.h"
#include "platform/WideText.h"

#include <string_view>
#include <windows.h>

namespace kalmo {
namespace {

#ifdef _WIN64
using SystemFolderFunction = UINT WINAPI(LPWSTR, UINT);

// A system folder and a name in it; empty when the system has no such folder (GetSystemWow64DirectoryW on a
// 32-bit Windows).
std::wstring InSystemFolder(SystemFolderFunction* folderOf, const std::wstring& name) {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = folderOf(folder, MAX_PATH);
    return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length) + L"\\" + name;
}

std::wstring BesideTheProgram(const std::wstring& name) {
    wchar_t program[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::wstring path(program, length < MAX_PATH ? length : 0);
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1) + name;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether the file is a program or library for 32-bit x86 Windows, by the machine field of its headers.
bool Is32BitImage(const std::wstring& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const auto readAt = [file](LONG offset, void* buffer, DWORD size) {
        DWORD got = 0;
        return ::SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
               ::ReadFile(file, buffer, size, &got, nullptr) && got == size;
    };
    IMAGE_DOS_HEADER dos = {};
    struct {
        DWORD signature;
        WORD machine;
    } pe = {};
    const bool read = readAt(0, &dos, sizeof dos) && dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0 &&
                      readAt(dos.e_lfanew, &pe, sizeof(DWORD) + sizeof(WORD));
    ::CloseHandle(file);
    return read && pe.signature == IMAGE_NT_SIGNATURE && pe.machine == IMAGE_FILE_MACHINE_I386;
}

// The load of a plain name failed in this 64-bit program: whether the file its search found (beside the
// program, else in the system folder) is a 32-bit library, or the folder of 32-bit libraries, which the
// search never reaches, holds one.
bool OnlyA32BitLibrary(const char* fileName, DWORD code) {
    if (std::string_view(fileName).find_first_of("\\/:") != std::string_view::npos) {
        return false;
    }
    // A name as long as a whole path is no library's name.
    const std::wstring name = AnsiToUtf16(fileName);
    if (name.size() >= MAX_PATH) {
        return false;
    }
    if (code == ERROR_BAD_EXE_FORMAT) {
        const std::wstring beside = BesideTheProgram(name);
        const std::wstring found = IsFile(beside) ? beside : InSystemFolder(::GetSystemDirectoryW, name);
        if (Is32BitImage(found)) {
            return true;
        }
    }
    return IsFile(InSystemFolder(::GetSystemWow64DirectoryW, name));
}
#endif

} // namespace

// A plain name is looked for first in the program's folder, then in the system's folders.
DynamicLibrary::DynamicLibrary(const char* fileName) : m_handle(::LoadLibraryA(fileName)) {
    if (m_handle == nullptr) {
        const DWORD code = ::GetLastError();
        // The file name in front, as the other systems' loaders give it.
        std::string reason = Win32ErrorText(code);
        m_error = std::string(fileName) + ": " +
                  (reason.empty() ? "LoadLibraryA failed with error " + std::to_string(code) : reason);
#ifdef _WIN64
        m_only32BitFound = OnlyA32BitLibrary(fileName, code);
#endif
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
