#include "tools/ItnCommand.h"

#include "conversion/ItineraryName.h"
#include "conversion/RouteListLoader.h"
#include "tools/RouteListConverter.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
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
    static ItinerarySink ToDescriptor(int fd, std::string name) { return ItinerarySink(fd, std::move(name), {}); }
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
        const bool ok = FlushToDisk(m_fd) && CloseFile(std::exchange(m_fd, -1)) &&
                        RenameOver(m_tempPath, *m_finalPath);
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

struct Options {
    std::optional<std::string> outputDir;
    std::vector<std::string> routes;
};

} // namespace

int RunItnCommand(const std::vector<std::string>& args, int outFd, int errFd) {
    Options options;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
            options.routes.push_back(arg);
        } else if (arg == "--") {
            onlyOperands = true;
        } else if (arg == "-h" || arg == "--help") {
            WriteAll(outFd, Usage);
            return 0;
        } else if (arg == "--version") {
            WriteAll(outFd, "kalmo-itn " KALMO_VERSION "\n");
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size()) {
                return UsageError(errFd, "Nach " + arg + " fehlt das Verzeichnis.");
            }
            options.outputDir = args[++i];
        } else if (arg.starts_with("--output=")) {
            options.outputDir = arg.substr(9);
        } else if (arg.starts_with("-o")) {
            options.outputDir = arg.substr(2);
        } else {
            return UsageError(errFd, "Unbekannte Option " + arg + ".");
        }
    }
    if (options.routes.empty()) {
        return UsageError(errFd, "Keine Wegliste angegeben.");
    }
    if (!options.outputDir && options.routes.size() > 1) {
        return UsageError(errFd, "Ohne -o wird genau eine Wegliste umgewandelt.");
    }
    if (options.outputDir && options.outputDir->empty()) {
        return UsageError(errFd, "Das Verzeichnis nach -o ist leer.");
    }

    RouteListConverter converter;
    int exitCode = 0;
    for (const std::string& route : options.routes) {
        const bool fromStdin = route == "-";
        if (fromStdin && options.outputDir) {
            return UsageError(errFd, "Mit -o braucht jede Wegliste einen Dateinamen.");
        }
        const int inFd = fromStdin ? StandardInput : OpenForReading(route);
        if (inFd < 0) {
            Say(errFd, CannotOpenMessage(route, errno));
            exitCode = 1;
            continue;
        }
        ItinerarySink sink = options.outputDir
                                 ? ItinerarySink::ToFile(JoinPath(*options.outputDir, ItineraryFileName(route)))
                                 : ItinerarySink::ToDescriptor(outFd, {});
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
            Say(errFd, (sink.Name().empty() ? std::string("Die Standardausgabe")
                                            : "Datei " + sink.Name()) +
                           " kann nicht geschrieben werden. " + SystemErrorText(error));
            exitCode = 1;
            break;
        }
    }
    return exitCode;
}

} // namespace kalmo
