#include "conversion/PieceFiles.h"

#include "platform/FileIo.h"

#include <cerrno>

namespace kalmo {

RouteWriter& PieceFiles::BeginRoute(std::string_view name) {
    m_files.push_back({std::string(name), {}, 0});
    m_output = std::make_unique<PieceOutput>();
    m_writer =
        std::make_unique<RouteWriter>(m_format, *m_output, name.empty() ? m_fileRouteName : std::string(name),
                                      0, [](std::size_t, const LeftOutPoint&) {});
    return *m_writer;
}

bool PieceFiles::EndRoute() {
    // The output holds everything in memory and cannot fail.
    if (!m_writer->Finish()) {
        return false;
    }
    File& file = m_files.back();
    file.leftOut = m_writer->LeftOutCount();
    // A route of no point at all (every one left out) is no file worth writing.
    if (m_writer->WrittenCount() > 0) {
        file.parts = m_output->TakeParts();
    } else if (file.leftOut == 0) {
        // Nor does it take a name from the routes beside it.
        m_files.pop_back();
    }
    m_writer.reset();
    m_output.reset();
    return true;
}

void PieceFiles::PointLeftOut(std::size_t line, std::string_view why) {
    if (m_pointsLeftOut++ == 0) {
        m_firstLeftOutLine = line;
        m_firstLeftOutWhy = why;
    }
}

ConversionOutcome ReadRouteFile(const std::string& path, RouteReader& reader, WayPointFormat& format,
                                PieceFiles& files) {
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) {
        return ConversionOutcome::ReadFailed;
    }
    const ConversionOutcome outcome = reader.Read(fd, format, files);
    const int error = errno;
    CloseFile(fd);
    errno = error;
    return outcome;
}

} // namespace kalmo
