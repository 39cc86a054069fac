#include "platform/MappedFile.h"

#include <cstdint>
#include <io.h>
#include <string>
#include <windows.h>

namespace kalmo {
namespace {

// A page of a mapped file that cannot be read raises an exception that would end the program: where a disk
// can go away (a card, a stick, a network share) the file is read instead, which reports such a failure.
bool OnFixedDrive(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return false;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    // "\\?\C:\..." for a drive letter; a share is "\\?\UNC\...".
    if (path.size() < 7 || path.compare(0, 4, L"\\\\?\\") != 0 || path[5] != L':') {
        return false;
    }
    const std::wstring root = path.substr(4, 2) + L"\\";
    const UINT type = GetDriveTypeW(root.c_str());
    return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd) {
    const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ||
        size.QuadPart <= 0 || static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX / 2 ||
        !OnFixedDrive(file)) {
        return nullptr;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        return nullptr;
    }
    void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping); // the view keeps the mapping
    if (data == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(
        new MappedFile(static_cast<const char*>(data), static_cast<std::size_t>(size.QuadPart), 0));
}

MappedFile::~MappedFile() {
    UnmapViewOfFile(m_data);
}

void MappedFile::Release(std::size_t offset, std::size_t size) {
    // Unlocking pages that were never locked takes them out of the working set.
    VirtualUnlock(const_cast<char*>(m_data) + offset, size);
}

bool MappedFile::Damaged() const {
    // A mapped file cannot be cut short on Windows, and only files on fixed drives are mapped.
    return false;
}

} // namespace kalmo
