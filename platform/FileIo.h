#pragma once

#include <cstddef>
#include <string_view>
#include <sys/types.h>

namespace kalmo {

// write() until every byte is out, retrying after signals. Returns false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes);

// read() retried after signals: the count read, 0 at the end, -1 with errno set on failure.
ssize_t ReadSome(int fd, char* buffer, std::size_t size);

} // namespace kalmo
