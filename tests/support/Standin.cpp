#include "tests/support/Standin.h"

#include "platform/Utf8.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <unistd.h>
#endif

namespace kalmo::test {
namespace {

#ifdef _WIN32
// Used only to keep DeviceFolder names of concurrently running test programs apart.
unsigned long ProcessId() {
    return ::GetCurrentProcessId();
}

// A junction (mount point) at link that leads to the folder target; link must be an empty folder.
bool MakeJunction(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::error_code error;
    // This also fails when link already exists, so an existing folder is never turned into a
    // junction.
    if (!std::filesystem::create_directory(link, error)) {
        return false;
    }
    const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).wstring();
    const std::wstring print = std::filesystem::absolute(target).wstring();
    // REPARSE_DATA_BUFFER for a mount point: tag, sizes, then the substitute and print names, each closed by
    // a zero.
    const std::size_t nameBytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    // Layout: 8 header bytes (4 tag, 2 data length, 2 reserved), 8 bytes of name offsets and
    // lengths, then the names.
    std::vector<char> buffer(8 + 8 + nameBytes);
    const auto put16 = [&](std::size_t offset, std::size_t value) {
        const auto word = static_cast<unsigned short>(value);
        std::memcpy(buffer.data() + offset, &word, sizeof word);
    };
    const unsigned long tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    // The data length counts everything after the 8-byte header. For target C:\t the substitute
    // has 8 characters and the print name 4, so nameBytes = (9 + 5) * 2 = 28, the buffer is 44
    // bytes and this length is 36.
    put16(4, 8 + nameBytes);
    // Offsets count from the name area at byte 16: the substitute at 0, the print name after the
    // substitute's zero. Lengths leave out the zero.
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    // Backup semantics are needed to open a folder at all; opening the reparse point itself
    // addresses the link, not a target.
    const HANDLE folder = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool made =
        folder != INVALID_HANDLE_VALUE &&
        ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                          nullptr, 0, &returned, nullptr) != 0;
    if (folder != INVALID_HANDLE_VALUE) {
        ::CloseHandle(folder);
    }
    if (!made) {
        // A failed attempt leaves no empty folder where the link was asked for.
        std::filesystem::remove(link, error);
    }
    return made;
}
#else
long ProcessId() {
    return ::getpid();
}
#endif

std::filesystem::path Utf8Path(const std::string& relative) {
    // The bytes are taken as char8_t, so the path is read as UTF-8 whatever the locale or code
    // page is.
    return std::filesystem::path(std::u8string(relative.begin(), relative.end()));
}

template <typename Function> Function* Require(const DynamicLibrary& library, const char* name) {
    auto* function = library.GetFunction<Function>(name);
    if (function == nullptr) {
        throw std::runtime_error(std::string("RAPI.DLL has no ") + name + ": " + library.Error());
    }
    return function;
}

} // namespace

// m_library is declared first and is therefore loaded before any Require call looks into it.
Standin::Standin()
    : m_library("RAPI.DLL"),
      m_setDeviceRoot(Require<RapiStandinSetDeviceRootFn>(m_library, "RapiStandinSetDeviceRoot")),
      m_setConnectDelay(Require<RapiStandinSetConnectDelayFn>(m_library, "RapiStandinSetConnectDelay")),
      m_setFaults(Require<RapiStandinSetFaultsFn>(m_library, "RapiStandinSetFaults")),
      m_resetRecord(Require<RapiStandinResetRecordFn>(m_library, "RapiStandinResetRecord")),
      m_callCount(Require<RapiStandinCallCountFn>(m_library, "RapiStandinCallCount")),
      m_trace(Require<RapiStandinTraceFn>(m_library, "RapiStandinTrace")),
      m_openFiles(Require<RapiStandinOpenFilesFn>(m_library, "RapiStandinOpenFiles")),
      m_openBuffers(Require<RapiStandinOpenBuffersFn>(m_library, "RapiStandinOpenBuffers")),
      m_connectionOpen(Require<RapiStandinConnectionOpenFn>(m_library, "RapiStandinConnectionOpen")) {}

void Standin::SetDeviceRoot(const std::filesystem::path& root) {
    m_setDeviceRoot(root.string().c_str());
}

void Standin::SetConnectDelay(int milliseconds) {
    m_setConnectDelay(milliseconds);
}

bool Standin::SetFaults(const char* faults) {
    return m_setFaults(faults) != 0;
}

void Standin::ResetRecord() {
    m_resetRecord();
}

unsigned Standin::Calls(const char* entryPoint) {
    return m_callCount(entryPoint);
}

std::string Standin::Trace() {
    // The first call, given no buffer, yields the trace's length. One byte more leaves room for
    // the closing zero.
    std::vector<char> buffer(m_trace(nullptr, 0) + 1);
    m_trace(buffer.data(), buffer.size());
    // The text ends at the first zero byte in the buffer.
    return buffer.data();
}

int Standin::OpenFiles() {
    return m_openFiles();
}

int Standin::OpenBuffers() {
    return m_openBuffers();
}

bool Standin::ConnectionOpen() {
    return m_connectionOpen() != 0;
}

DeviceFolder::DeviceFolder() {
    // The counter separates folders within one process; the process id separates test programs. An
    // example name is kalmo-device-4242-0.
    static std::atomic<int> counter{0};
    m_base = std::filesystem::temp_directory_path() /
             ("kalmo-device-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
    m_root = m_base / "PocketPC";
    // Clears anything left under the same name, for instance by an earlier process that had the
    // same id and crashed.
    std::filesystem::remove_all(m_base);
    std::filesystem::create_directories(m_root);
}

DeviceFolder::~DeviceFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_base, ignored);
}

void DeviceFolder::MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(m_root / Utf8Path(relative));
}

void DeviceFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(m_root / Utf8Path(relative), std::ios::binary) << bytes;
}

std::string DeviceFolder::ReadFile(const std::string& relative) const {
    std::ifstream in(m_root / Utf8Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool DeviceFolder::Exists(const std::string& relative) const {
    std::error_code ignored;
    // symlink_status makes a dangling link count as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(m_root / Utf8Path(relative), ignored));
}

std::string Narrow(std::u16string_view text) {
#ifdef _WIN32
    // WideCharToMultiByte treats a zero length as an error, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const auto wide = reinterpret_cast<LPCWSTR>(text.data());
    const int size = static_cast<int>(text.size());
    // The first call only measures; the second fills a string of exactly that size.
    const int bytes = ::WideCharToMultiByte(CP_ACP, 0, wide, size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide, size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
#else
    // UTF-8; a lone surrogate becomes U+FFFD.
    return utf8::FromUtf16(text.data(), text.size());
#endif
}

bool NarrowIsUtf8() {
#ifdef _WIN32
    return ::GetACP() == CP_UTF8;
#else
    return true;
#endif
}

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            throw std::runtime_error("the program's own file name is not known");
        }
        // A full buffer means the name may have been cut short, so the size doubles (260, then
        // 520, and so on) until the name fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

int OpenHandles() {
#ifdef _WIN32
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) == 0) {
        throw std::runtime_error("the process's handles cannot be counted");
    }
    return static_cast<int>(count);
#else
    int count = 0;
    // The count includes the descriptor used to read this folder. Compare counts taken this same
    // way.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
#endif
}

bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
#ifdef _WIN32
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (folder) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    // Some systems answer success without making anything (Wine 8): only a reparse point found there counts.
    const auto made = [&] {
        const DWORD attributes = ::GetFileAttributesW(link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 && made()) {
        return true;
    }
    std::error_code ignored;
    // Clears any partial result, because MakeJunction must create the folder itself and fails if
    // link exists.
    std::filesystem::remove(link, ignored);
    if (folder && MakeJunction(target, link) && made()) {
        return true;
    }
    std::filesystem::remove(link, ignored);
    return false;
#else
    if (folder) {
        std::filesystem::create_directory_symlink(target, link);
    } else {
        std::filesystem::create_symlink(target, link);
    }
    // Failures here throw filesystem_error, so reaching this line means the link was made.
    return true;
#endif
}

} // namespace kalmo::test
