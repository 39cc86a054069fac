/*
 * Tests that MappedFile::Map maps a regular non-empty file whose bytes match what was written, and
 * returns nothing for an empty file or a pipe. On POSIX it also checks that a mapped file
 * truncated underneath reads zeros past its new end and only then reports itself damaged.
 */
#include "platform/MappedFile.h"

#include "tests/intake/TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace kalmo {
namespace {

#ifndef O_BINARY
// Only Windows has O_BINARY, so 0 lets the same open flags build elsewhere.
#define O_BINARY 0
#endif

TEST(MappedFileTest, MapsRegularFilesOnly) {
    test::TempFolder folder("kalmo-mapped-");
    const std::string path = (folder.Path() / "Route.txt").string();
    const std::string text(100000, 'x');
    std::ofstream(path, std::ios::binary) << text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
    ASSERT_GE(fd, 0);
    {
        const auto file = MappedFile::Map(fd);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->Bytes() == text);
        // Releasing the whole length lets the next comparison check that every dropped page reads
        // back its contents.
        file->Release(0, text.size());
        EXPECT_TRUE(file->Bytes() == text) << "released bytes are brought in again";
        EXPECT_FALSE(file->Damaged());
    }
    ::close(fd);

    std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
    const int empty = ::open(path.c_str(), O_RDONLY | O_BINARY);
    EXPECT_FALSE(MappedFile::Map(empty)) << "an empty file is read, not mapped";
    ::close(empty);

    int pipeFds[2];
#ifdef _WIN32
    ASSERT_EQ(::_pipe(pipeFds, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(::pipe(pipeFds), 0);
#endif
    EXPECT_FALSE(MappedFile::Map(pipeFds[0]));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

#ifndef _WIN32
// A file cut short while mapped: its lost pages read as zeros instead of ending the program, and the mapping
// says it is damaged.
TEST(MappedFileTest, FileCutShortReadsZerosAndIsDamaged) {
    test::TempFolder folder("kalmo-mapped-");
    const std::string path = (folder.Path() / "Route.txt").string();
    const long page = ::sysconf(_SC_PAGESIZE);
    std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(4 * page), 'x');
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const auto file = MappedFile::Map(fd);
    ASSERT_TRUE(file);
    // The file shrinks from four pages to one while the mapping still spans all four.
    ASSERT_EQ(::ftruncate(fd, page), 0);
    const std::string_view bytes = file->Bytes();
    // The last byte of the first page is still inside the file, so reading it leaves Damaged
    // false.
    EXPECT_EQ(bytes[static_cast<std::size_t>(page) - 1], 'x');
    EXPECT_FALSE(file->Damaged());
    // Offset 2 * page lies past the new one-page end, so this read is the one expected to set
    // Damaged.
    EXPECT_EQ(bytes[static_cast<std::size_t>(2 * page)], '\0');
    EXPECT_TRUE(file->Damaged());
    ::close(fd);
}
#endif

} // namespace
} // namespace kalmo
