#pragma once

#include "platform/FileIo.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

namespace kalmo {

// Bytes read from a route list. Unlike a string it grows without first clearing the room that the next read
// fills anyway, and keeps its room from piece to piece.
class ReadBuffer {
public:
    std::string_view View() const { return {m_data.get(), m_size}; }

    void Assign(std::string_view bytes) {
        m_size = 0;
        Reserve(bytes.size());
        std::copy(bytes.begin(), bytes.end(), m_data.get());
        m_size = bytes.size();
    }

    // Reads up to count more bytes behind those held: the count read, 0 at the end, -1 on failure.
    ssize_t ReadMore(int fd, std::size_t count) {
        Reserve(m_size + count);
        const ssize_t read = ReadSome(fd, m_data.get() + m_size, count);
        if (read > 0) {
            m_size += static_cast<std::size_t>(read);
        }
        return read;
    }

    void Truncate(std::size_t size) { m_size = std::min(size, m_size); }

private:
    void Reserve(std::size_t size) {
        if (size <= m_capacity) {
            return;
        }
        const std::size_t capacity = std::max(size, m_capacity * 2);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        std::copy(m_data.get(), m_data.get() + m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace kalmo
