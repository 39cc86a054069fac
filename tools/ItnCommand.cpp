#include "tools/ItnCommand.h"

#include "conversion/GpxFormat.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteKinds.h"
#include "conversion/RouteListConverter.h"
#include "conversion/RouteSource.h"
#include "conversion/RouteWriter.h"
#include "platform/ConsoleText.h"
#include "platform/FileIo.h"
#include "platform/FileKind.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TextCompare.h"
#include "platform/WideText.h"
#include "tools/FileOutput.h"
#include "tools/ItnOptions.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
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

// The route of one route file, written through kalmo-itn's output.
class OutputFiles : public RouteFiles {
public:
    OutputFiles(const WayPointFormat& format, RouteOutput& output, std::string routeName,
                std::size_t maxPoints, RouteWriter::OnLeftOut onLeftOut)
        : m_format(format), m_output(output), m_routeName(std::move(routeName)), m_maxPoints(maxPoints),
          m_onLeftOut(std::move(onLeftOut)) {}

    RouteWriter& BeginRoute(std::string_view) override {
        return m_writer.emplace(m_format, m_output, m_routeName, m_maxPoints, m_onLeftOut);
    }
    bool EndRoute() override { return m_writer->Finish(); }

    bool HasWayPoints() const { return m_writer && m_writer->HasWayPoints(); }
    std::size_t LeftOutCount() const { return m_writer ? m_writer->LeftOutCount() : 0; }

private:
    const WayPointFormat& m_format;
    RouteOutput& m_output;
    std::string m_routeName;
    std::size_t m_maxPoints;
    RouteWriter::OnLeftOut m_onLeftOut;
    std::optional<RouteWriter> m_writer;
};

// One run: the route files in turn, with what they share.
class ItnRun {
public:
    ItnRun(const ItnOptions& options, int outFd, int errFd)
        : m_options(options), m_outFd(outFd), m_errFd(errFd),
          m_format(MakeWayPointFormat(options.format, options.encoding, "kalmo-itn")) {}

    // The exit code for the route list: 0 or 1.
    int Convert(const std::string& route);
    std::string_view Extension() const { return m_format->Extension(); }

private:
    // True, after saying so, when a file of the route list would replace one written before in this run.
    bool Clashes(const std::string& route, const std::vector<std::string>& paths) const;
    // The reader of the route file's kind (by its extension; route lists for any other name and standard
    // input), made once per run.
    RouteReader& ReaderFor(const std::string& route);

    const ItnOptions& m_options;
    int m_outFd;
    int m_errFd;
    std::unique_ptr<WayPointFormat> m_format;
    std::unordered_map<const RouteKind*, std::unique_ptr<RouteReader>> m_readers;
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

RouteReader& ItnRun::ReaderFor(const std::string& route) {
    const RouteKind* kind = route == "-" ? nullptr : RouteKindOf(route);
    if (kind == nullptr) {
        kind = &RouteListKind();
    }
    std::unique_ptr<RouteReader>& reader = m_readers[kind];
    if (!reader) {
        reader = kind->makeReader({RouteListConverter::MaxThreads, 0, 0});
    }
    return *reader;
}

int ItnRun::Convert(const std::string& route) {
    const bool fromStdin = route == "-";
    const int inFd = fromStdin ? StandardInput : OpenForReading(route);
    if (inFd < 0) {
        Say(m_errFd, CannotOpenMessage(route, errno));
        return 1;
    }
    const std::string shownName = fromStdin ? std::string("Standardeingabe") : route;
    std::unique_ptr<FileOutput> output =
        m_options.outputDir ? std::make_unique<FileOutput>(*m_options.outputDir, RouteListStem(route),
                                                           std::string(m_format->Extension()))
                            : std::make_unique<FileOutput>(m_outFd);
    OutputFiles files(*m_format, *output, fromStdin ? std::string() : NarrowToUtf8(RouteListStem(route)),
                      m_options.maxPoints, [this, &shownName](std::size_t line, const LeftOutPoint& point) {
                          Say(m_errFd,
                              shownName + ", Zeile " + std::to_string(line) + ": Breite " +
                                  Degrees(point.latitude) + ", Länge " + Degrees(point.longitude) +
                                  " liegt außerhalb von ±90° Breite und ±180° Länge; der Wegpunkt wird "
                                  "ausgelassen.");
                      });
    using Outcome = ConversionOutcome;
    Outcome outcome = Outcome::Done;
    int error = 0;
    try {
        outcome = ReaderFor(route).Read(inFd, *m_format, files);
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
    case Outcome::Invalid: {
        output->Discard();
        const ParseProblem problem = ReaderFor(route).Problem();
        Say(m_errFd, shownName +
                         (problem.line != 0 ? ", Zeile " + std::to_string(problem.line) : std::string()) +
                         ": " + problem.what + ".");
        return 1;
    }
    case Outcome::Done:
        break;
    }
    if (!files.HasWayPoints()) {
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
    return files.LeftOutCount() == 0 ? 0 : 1;
}

// The message when a file this run would write is one of its own route lists, which it would replace with its
// own itinerary (kalmo-itn -o . *.itn, say, or standard output sent into a route list); empty otherwise.
std::string ReplacedInput(const ItnOptions& options, std::string_view extension, int outFd) {
    struct Input {
        const std::string* path;
        FileIdentity identity;
    };
    std::vector<Input> inputs;
    for (const std::string& route : options.routes) {
        if (route == "-") {
            continue;
        }
        if (const std::optional<FileIdentity> identity = IdentityOf(route);
            identity && identity->kind == FileKind::RegularFile) {
            inputs.push_back({&route, *identity});
        }
    }
    const auto inputAt = [&inputs](const std::optional<FileIdentity>& identity) -> const std::string* {
        for (const Input& input : inputs) {
            if (identity && *identity == input.identity) {
                return input.path;
            }
        }
        return nullptr;
    };
    if (!options.outputDir) {
        const std::optional<FileIdentity> output = IdentityOf(outFd);
        // "kalmo-itn - < R.txt >> R.txt" as well: standard input that is the same file. (A pipe or a device
        // such as /dev/null on both sides is no file to be replaced.)
        if (const std::optional<FileIdentity> input = IdentityOf(StandardInput);
            std::find(options.routes.begin(), options.routes.end(), "-") != options.routes.end() && input &&
            input->kind == FileKind::RegularFile && input == output) {
            return "Die Standardausgabe ist die Standardeingabe selbst; nichts wird geschrieben.";
        }
        const std::string* input = inputAt(output);
        return input ? "Die Standardausgabe ist die Wegliste " + *input + " selbst; nichts wird geschrieben."
                     : std::string();
    }
    for (const std::string& route : options.routes) {
        const std::string stem = RouteListStem(route);
        std::vector<std::string> names = {stem + std::string(extension)};
        if (options.maxPoints != 0) {
            // The parts NAME-1, NAME-2, ...: whichever of them a route list of the run is named after.
            const std::string partPrefix = FoldCase(stem + "-");
            const std::string foldedExtension = FoldCase(extension);
            for (const Input& input : inputs) {
                const std::string name = input.path->substr(BaseNameStart(*input.path));
                const std::string folded = FoldCase(name);
                if (folded.size() > partPrefix.size() + foldedExtension.size() &&
                    folded.starts_with(partPrefix) && folded.ends_with(foldedExtension) &&
                    folded.find_first_not_of("0123456789", partPrefix.size()) ==
                        folded.size() - foldedExtension.size()) {
                    names.push_back(name);
                }
            }
        }
        for (const std::string& name : names) {
            const std::string output = JoinPath(*options.outputDir, name);
            if (const std::string* input = inputAt(IdentityOf(output))) {
                return "Die Datei " + output + " wäre die Wegliste " + *input +
                       " selbst; nichts wird geschrieben.";
            }
        }
    }
    return {};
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
    if (const std::string replaced = ReplacedInput(options, run.Extension(), outFd); !replaced.empty()) {
        return UsageError(errFd, replaced);
    }
    int exitCode = 0;
    for (const std::string& route : options.routes) {
        exitCode = std::max(exitCode, run.Convert(route));
    }
    return exitCode;
}

} // namespace kalmo
