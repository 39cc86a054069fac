#include "tools/ItnCommand.h"

#include "conversion/ItineraryName.h"
#include "conversion/RouteListLoader.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextCompare.h"
#include "tools/ItnOptions.h"
#include "tools/RouteListConverter.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#ifndef KALMO_VERSION
#define KALMO_VERSION "unknown"
#endif

namespace kalmo {
namespace {

constexpr int StandardInput = 0;

constexpr std::string_view Usage =
    "Aufruf: kalmo-itn WEGLISTE\n"
    "       kalmo-itn -o VERZEICHNIS WEGLISTE...\n"
    "\n"
    "Wandelt Weglisten in Reiserouten (.itn) um.\n"
    "Ohne -o wird die Reiseroute der einen WEGLISTE auf die Standardausgabe geschrieben\n"
    "(\"-\" liest die Weglisten von der Standardeingabe).\n"
    "\n"
    "  -o, --output VERZEICHNIS  je Wegliste eine Datei NAME.itn in VERZEICHNIS schreiben\n"
    "  -h, --help                diese Hilfe zeigen\n"
    "      --version             die Version zeigen\n"
    "\n"
    "Rückgabewert: 0 alles umgewandelt, 1 eine Datei war nicht lesbar oder nicht schreibbar,\n"
    "2 falscher Aufruf.\n";

void Say(int errFd, const std::string& message) {
    WriteAll(errFd, message + "\n");
}

int UsageError(int errFd, const std::string& message) {
    Say(errFd, "kalmo-itn: " + message);
    WriteAll(errFd, "Aufruf: kalmo-itn WEGLISTE | kalmo-itn -o VERZEICHNIS WEGLISTE... (mehr mit --help)\n");
    return 2;
}

// Where an itinerary goes. A file target is written to a temporary file beside it and renamed over it at the
// end, so a reader never sees half an itinerary and a failure leaves any earlier file as it was.
class ItinerarySink {
public:
    static ItinerarySink ToDescriptor(int fd, std::string name) {
        return ItinerarySink(fd, std::move(name), {});
    }
    static ItinerarySink ToFile(std::string path) { return ItinerarySink(-1, path, path); }

    ~ItinerarySink() { Discard(); }
    ItinerarySink(ItinerarySink&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_name(std::move(other.m_name)),
          m_finalPath(std::move(other.m_finalPath)), m_tempPath(std::move(other.m_tempPath)) {}
    ItinerarySink& operator=(ItinerarySink&&) = delete;

    const std::string& Name() const { return m_name; }

    bool Write(std::string_view bytes) {
        if (m_fd < 0 && !OpenTemporary()) {
            return false;
        }
        return WriteAll(m_fd, bytes);
    }

    // Completes a file target: the temporary file is flushed and takes the final name.
    bool Commit() {
        if (!m_finalPath) {
            return true;
        }
        if (m_fd < 0 && !OpenTemporary()) {
            return false;
        }
        const bool ok =
            FlushToDisk(m_fd) && CloseFile(std::exchange(m_fd, -1)) && RenameOver(m_tempPath, *m_finalPath);
        if (ok) {
            m_tempPath.clear();
        }
        return ok;
    }

    void Discard() {
        if (!m_finalPath) {
            return;
        }
        const int saved = errno;
        if (m_fd >= 0) {
            CloseFile(std::exchange(m_fd, -1));
        }
        if (!m_tempPath.empty()) {
            RemoveFile(m_tempPath);
            m_tempPath.clear();
        }
        errno = saved;
    }

private:
    ItinerarySink(int fd, std::string name, std::optional<std::string> finalPath)
        : m_fd(fd), m_name(std::move(name)), m_finalPath(std::move(finalPath)) {}

    bool OpenTemporary() {
        m_fd = CreateTemporaryBeside(*m_finalPath, m_tempPath);
        return m_fd >= 0;
    }

    int m_fd;
    std::string m_name;
    std::optional<std::string> m_finalPath;
    std::string m_tempPath;
};

} // namespace

int RunItnCommand(const std::vector<std::string>& args, int outFd, int errFd) {
    ItnOptions options;
    std::string usageError;
    if (!ParseItnOptions(args, options, usageError)) {
        return UsageError(errFd, usageError);
    }
    if (options.help) {
        WriteAll(outFd, Usage);
        return 0;
    }
    if (options.version) {
        WriteAll(outFd, "kalmo-itn " KALMO_VERSION "\n");
        return 0;
    }

    RouteListConverter converter;
    // The itinerary files written in this run, by the name the handheld's card knows them by (it ignores
    // letter case), with the route list each came from: a later route list of the same name must not replace
    // one.
    struct Written {
        std::string path;
        std::string route;
    };
    std::unordered_map<std::string, Written> written;
    int exitCode = 0;
    for (const std::string& route : options.routes) {
        const bool fromStdin = route == "-";
        std::string target;
        if (options.outputDir) {
            target = JoinPath(*options.outputDir, ItineraryFileName(route));
            if (const auto earlier = written.find(FoldCase(ItineraryFileName(route)));
                earlier != written.end()) {
                Say(errFd, "Datei " + earlier->second.path + " wurde in diesem Lauf schon aus " +
                               earlier->second.route + " geschrieben; " + route + " wird nicht umgewandelt.");
                exitCode = 1;
                continue;
            }
        }
        const int inFd = fromStdin ? StandardInput : OpenForReading(route);
        if (inFd < 0) {
            Say(errFd, CannotOpenMessage(route, errno));
            exitCode = 1;
            continue;
        }
        ItinerarySink sink =
            options.outputDir ? ItinerarySink::ToFile(target) : ItinerarySink::ToDescriptor(outFd, {});
        using Outcome = RouteListConverter::Outcome;
        Outcome outcome = Outcome::Written;
        int error = 0;
        try {
            outcome = converter.Convert(inFd, [&sink](std::string_view bytes) { return sink.Write(bytes); });
            if (outcome == Outcome::Written && !sink.Commit()) {
                outcome = Outcome::WriteFailed;
            }
            error = errno;
        } catch (const std::bad_alloc&) {
            outcome = Outcome::ReadFailed;
            error = ENOMEM;
        } catch (const std::system_error& e) {
            outcome = Outcome::ReadFailed;
            error = e.code().value();
        }
        if (!fromStdin) {
            CloseFile(inFd);
        }
        switch (outcome) {
        case Outcome::Written:
            if (options.outputDir) {
                written.emplace(FoldCase(ItineraryFileName(route)), Written{target, route});
            }
            break;
        case Outcome::NoWayPoints:
            Say(errFd, "Keine Wegpunkte in " + (fromStdin ? std::string("der Standardeingabe") : route) +
                           ", nichts geschrieben.");
            break;
        case Outcome::ReadFailed:
            sink.Discard();
            Say(errFd, CannotOpenMessage(fromStdin ? std::string("-") : route, error));
            exitCode = 1;
            break;
        case Outcome::WriteFailed:
            sink.Discard();
            Say(errFd, (sink.Name().empty() ? std::string("Die Standardausgabe") : "Datei " + sink.Name()) +
                           " kann nicht geschrieben werden. " + SystemErrorText(error));
            exitCode = 1;
            break;
        }
    }
    return exitCode;
}

} // namespace kalmo
