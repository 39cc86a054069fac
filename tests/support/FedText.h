#pragma once

// A text as a route list arrives at the converter: a regular file, or a pipe fed by a thread of its own.

#include "platform/FileIo.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kalmo::test {

// The text as a route list arrives: a regular file or a pipe.
enum class Source { File, Pipe };

struct Fed {
    int fd = -1;
    std::thread feeder;
};

// An open descriptor that reads text. A pipe is fed by a thread of its own until the reader closes it.
inline Fed Open(const std::string& text, Source source) {
    Fed fed;
    if (source != Source::Pipe) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            throw std::runtime_error("tmpfile");
        }
        std::fflush(file);
        fed.fd = ::dup(::fileno(file));
        std::fclose(file);
        ::lseek(fed.fd, 0, SEEK_SET);
        return fed;
    }
    int pipeFds[2];
#ifdef _WIN32
    if (::_pipe(pipeFds, 1 << 16, _O_BINARY) != 0) {
#else
    if (::pipe(pipeFds) != 0) {
#endif
        throw std::runtime_error("pipe");
    }
    fed.fd = pipeFds[0];
    fed.feeder = std::thread([text, writeFd = pipeFds[1]] {
        WriteAll(writeFd, text);
        ::close(writeFd);
    });
    return fed;
}

} // namespace kalmo::test
