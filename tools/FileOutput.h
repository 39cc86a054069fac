#pragma once

#include "conversion/RouteOutput.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalmo {

// Where kalmo-itn puts the files made of one route: a descriptor (standard output), or files in a
// folder. A file is written to a temporary file beside its final name, and all of them are renamed into place
// only once every one is complete: a reader never sees half a file, and a failure leaves the earlier files as
// they were. Small writes are gathered, so that a part of a few way points costs a few system calls, not one
// per line.
class FileOutput : public RouteOutput {
public:
    // Everything to fd, as one file.
    explicit FileOutput(int fd) : m_fd(fd) {}
    // folder/stem + extension, or stem-1, stem-2, ... + extension when there is more than one part.
    FileOutput(std::string folder, std::string stem, std::string extension);
    ~FileOutput() override { Discard(); }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    // Each returns false, with errno set, when writing failed; FailedPath() then says where.
    bool BeginPart() override;
    bool Write(std::string_view bytes) override;
    bool EndPart() override;
    // Names the files anew (before Commit): the names of a route file's routes are known only once it is
    // read.
    void SetStem(std::string stem) { m_stem = std::move(stem); }
    // Puts the complete parts in place.
    bool Commit();

    // Removes the temporary files that were not put in place. Keeps errno.
    void Discard();

    bool ToFiles() const { return !m_folder.empty(); }
    // The parts begun so far.
    std::size_t PartCount() const { return m_temporaries.size(); }
    // The final paths of the parts begun so far.
    std::vector<std::string> Paths() const;
    // The path whose writing failed; empty for a descriptor.
    const std::string& FailedPath() const { return m_failedPath; }

private:
    bool Flush();
    bool Fail();

    int m_fd = -1;
    std::string m_folder;
    std::string m_stem;
    std::string m_extension;
    std::vector<std::string> m_temporaries; // one per part begun, in order
    std::string m_buffer;
    std::string m_failedPath;
};

} // namespace kalmo
