#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace kalmo {

// The bytes of a regular file in memory, read-only, without copying them into the program: the system brings
// them in as they are touched. Route lists of hundreds of megabytes are read this way; a pipe or a terminal
// is read with ReadSome instead.
class MappedFile {
public:
    // Maps the whole file open at fd (the descriptor stays the caller's). Null when it is no regular file of
    // at least one byte, when a failing read could not be caught there (on Windows: a file not on a fixed
    // local drive), or when it cannot be mapped: then the caller reads it.
    static std::unique_ptr<MappedFile> Map(int fd);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view Bytes() const { return {m_data, m_size}; }

    // The bytes of [offset, offset + size) are done with: their memory may go back to the system. Read again,
    // they are brought in again.
    void Release(std::size_t offset, std::size_t size);

    // True once bytes could not be read after all: the file was cut short while mapped, or the disk failed.
    // Such bytes read as zeros (which end a route list), so what was made of the file must not be trusted.
    bool Damaged() const;

private:
    MappedFile(const char* data, std::size_t size, int slot) : m_data(data), m_size(size), m_slot(slot) {}

    const char* m_data;
    std::size_t m_size;
    int m_slot; // where the system's layer keeps track of the mapping
};

} // namespace kalmo
