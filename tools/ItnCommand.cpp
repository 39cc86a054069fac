#include "tools/ItnCommand.h"

#include "conversion/ItineraryName.h"
#include "conversion/RouteListLoader.h"
#include "platform/ConsoleText.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextCompare.h"
#include "platform/WideText.h"
#include "tools/GpxFormat.h"
#include "tools/ItineraryFormat.h"
#include "tools/ItnOptions.h"
#include "tools/RouteListConverter.h"
#include "tools/RouteOutput.h"
#include "tools/RouteWriter.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_map>

#ifndef KALMO_VERSION
#define KALMO_VERSION "unknown"
#endif

namespace kalmo {
namespace {

constexpr int StandardInput = 0;

constexpr std::string_view Usage =
    "Aufruf: kalmo-itn [OPTION]... WEGLISTE\n"
    "       kalmo-itn -o VERZEICHNIS [OPTION]... WEGLISTE...\n"
    "\n"
    "Wandelt Weglisten in Reiserouten (.itn) oder GPX-Routen (.gpx) um.\n"
    "Ohne -o wird die Umwandlung der einen WEGLISTE auf die Standardausgabe geschrieben\n"
    "(\"-\" liest die Wegliste von der Standardeingabe).\n"
    "\n"
    "  -o, --output VERZEICHNIS  je Wegliste eine Datei NAME.itn (NAME.gpx) in VERZEICHNIS schreiben\n"
    "  -f, --format FORMAT       itn (Reiseroute, so ohne -f) oder gpx (GPX 1.1)\n"
    "      --encoding KODIERUNG  Zeichen der Namen für GPX: utf-8 oder windows-1252\n"
    "                            (ohne: utf-8, wenn die ganze Wegliste gültiges UTF-8 ist)\n"
    "      --max-points N        höchstens N Wegpunkte je Reiseroute (N ab 2, nur mit -o): eine längere\n"
    "                            wird NAME-1.itn, NAME-2.itn, ...; jeder Teil beginnt mit dem letzten\n"
    "                            Wegpunkt des vorigen\n"
    "  -h, --help                diese Hilfe zeigen\n"
    "      --version             die Version zeigen\n"
    "\n"
    "Rückgabewert: 0 alles umgewandelt, 1 eine Datei war nicht lesbar oder nicht schreibbar oder\n"
    "Wegpunkte fehlen, 2 falscher Aufruf.\n";

void Say(int errFd, const std::string& message) {
    WriteText(errFd, message + "\n");
}

int UsageError(int errFd, const std::string& message) {
    Say(errFd, "kalmo-itn: " + message);
    WriteText(errFd, "Aufruf: kalmo-itn WEGLISTE | kalmo-itn -o VERZEICHNIS WEGLISTE... (mehr mit --help)\n");
    return 2;
}

std::string Degrees(std::int64_t hundredThousandths) {
    char text[24];
    return std::string(text, FormatDegrees(hundredThousandths, text));
}

// One run: the route lists in turn, with what they share.
class ItnRun {
public:
    ItnRun(const ItnOptions& options, int outFd, int errFd)
        : m_options(options), m_outFd(outFd), m_errFd(errFd) {
        if (options.format == ItnOptions::Format::Gpx) {
            m_format = std::make_unique<GpxFormat>(options.encoding);
        } else {
            m_format = std::make_unique<ItineraryFormat>();
        }
    }

    // The exit code for the route list: 0 or 1.
    int Convert(const std::string& route);

private:
    // True, after saying so, when a file of the route list would replace one written before in this run.
    bool Clashes(const std::string& route, const std::vector<std::string>& paths) const;

    const ItnOptions& m_options;
    int m_outFd;
    int m_errFd;
    std::unique_ptr<WayPointFormat> m_format;
    RouteListConverter m_converter;
    // The files written in this run, by the name the handheld's card knows them by (it ignores letter case),
    // with their paths and the route lists they came from: a later route list must not replace one.
    struct Written {
        std::string path;
        std::string route;
    };
    std::unordered_map<std::string, Written> m_written;
};

bool ItnRun::Clashes(const std::string& route, const std::vector<std::string>& paths) const {
    for (const std::string& path : paths) {
        if (const auto earlier = m_written.find(FoldCase(path.substr(BaseNameStart(path))));
            earlier != m_written.end()) {
            Say(m_errFd, "Datei " + earlier->second.path + " wurde in diesem Lauf schon aus " +
                             earlier->second.route + " geschrieben; aus " + route +
                             " wird nichts geschrieben.");
            return true;
        }
    }
    return false;
}

int ItnRun::Convert(const std::string& route) {
    const bool fromStdin = route == "-";
    const int inFd = fromStdin ? StandardInput : OpenForReading(route);
    if (inFd < 0) {
        Say(m_errFd, CannotOpenMessage(route, errno));
        return 1;
    }
    const std::string shownName = fromStdin ? std::string("Standardeingabe") : route;
    std::unique_ptr<RouteOutput> output =
        m_options.outputDir ? std::make_unique<RouteOutput>(*m_options.outputDir, RouteListStem(route),
                                                            std::string(m_format->Extension()))
                            : std::make_unique<RouteOutput>(m_outFd);
    RouteWriter writer(*m_format, *output, fromStdin ? std::string() : NarrowToUtf8(RouteListStem(route)),
                       m_options.maxPoints, [this, &shownName](std::size_t line, const LeftOutPoint& point) {
                           Say(m_errFd,
                               shownName + ", Zeile " + std::to_string(line) + ": Breite " +
                                   Degrees(point.latitude) + ", Länge " + Degrees(point.longitude) +
                                   " liegt außerhalb von ±90° Breite und ±180° Länge; der Wegpunkt wird "
                                   "ausgelassen.");
                       });
    using Outcome = RouteListConverter::Outcome;
    Outcome outcome = Outcome::Done;
    int error = 0;
    try {
        outcome = m_converter.Convert(inFd, *m_format,
                                      [&writer](const ConvertedPiece& piece) { return writer.Add(piece); });
        if (outcome == Outcome::Done && !writer.Finish()) {
            outcome = Outcome::DeliverFailed;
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
    case Outcome::ReadFailed:
        output->Discard();
        Say(m_errFd, CannotOpenMessage(fromStdin ? std::string("-") : route, error));
        return 1;
    case Outcome::DeliverFailed:
        output->Discard();
        Say(m_errFd,
            (output->ToFiles() ? "Datei " + output->FailedPath() : std::string("Die Standardausgabe")) +
                " kann nicht geschrieben werden. " + SystemErrorText(error));
        return 1;
    case Outcome::Done:
        break;
    }
    if (!writer.HasWayPoints()) {
        Say(m_errFd, "Keine Wegpunkte in " + (fromStdin ? std::string("der Standardeingabe") : route) +
                         ", nichts geschrieben.");
        return 0;
    }
    if (output->ToFiles()) {
        const std::vector<std::string> paths = output->Paths();
        if (Clashes(route, paths)) {
            return 1;
        }
        if (!output->Commit()) {
            error = errno;
            output->Discard();
            Say(m_errFd, "Datei " + output->FailedPath() + " kann nicht geschrieben werden. " +
                             SystemErrorText(error));
            return 1;
        }
        // Only what is in place counts: a route list that wrote nothing leaves its names to later ones.
        for (const std::string& path : paths) {
            m_written.emplace(FoldCase(path.substr(BaseNameStart(path))), Written{path, route});
        }
    }
    return writer.LeftOutCount() == 0 ? 0 : 1;
}

} // namespace

int RunItnCommand(const std::vector<std::string>& args, int outFd, int errFd) {
    ItnOptions options;
    std::string usageError;
    if (!ParseItnOptions(args, options, usageError)) {
        return UsageError(errFd, usageError);
    }
    if (options.help) {
        WriteText(outFd, Usage);
        return 0;
    }
    if (options.version) {
        WriteAll(outFd, "kalmo-itn " KALMO_VERSION "\n");
        return 0;
    }
    ItnRun run(options, outFd, errFd);
    int exitCode = 0;
    for (const std::string& route : options.routes) {
        exitCode = std::max(exitCode, run.Convert(route));
    }
    return exitCode;
}

} // namespace kalmo
