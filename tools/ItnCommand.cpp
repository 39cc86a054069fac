#include "tools/ItnCommand.h"

#include "conversion/GpxFormat.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteFileNames.h"
#include "conversion/RouteKinds.h"
#include "conversion/RouteLimits.h"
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
#include <functional>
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
    "Aufruf: kalmo-itn [OPTION]... ROUTENDATEI\n"
    "       kalmo-itn -o VERZEICHNIS [OPTION]... ROUTENDATEI...\n"
    "\n"
    "Wandelt Routendateien in Reiserouten (.itn) oder GPX-Routen (.gpx) um: Weglisten (.txt),\n"
    "GPX (.gpx), KML (.kml) und Reiserouten (.itn); die Endung sagt die Art, sonst -i.\n"
    "Ohne -o wird die Umwandlung der einen ROUTENDATEI auf die Standardausgabe geschrieben\n"
    "(\"-\" liest sie von der Standardeingabe, als Wegliste, wenn -i nichts anderes sagt).\n"
    "\n"
    "  -o, --output VERZEICHNIS  je Route eine Datei NAME.itn (NAME.gpx) in VERZEICHNIS schreiben;\n"
    "                            hat eine Datei mehrere Routen: \"NAME - ROUTE.itn\"\n"
    "  -f, --format FORMAT       itn (Reiseroute, so ohne -f) oder gpx (GPX 1.1)\n"
    "  -i, --input-format ART    alle Routendateien als ART lesen: txt, gpx, kml oder itn\n"
    "      --encoding KODIERUNG  Zeichen der Namen einer Wegliste für GPX: utf-8 oder windows-1252\n"
    "                            (ohne: utf-8, wenn die ganze Wegliste gültiges UTF-8 ist)\n"
    "      --max-points N        höchstens N Wegpunkte je Datei (N ab 2, nur mit -o): eine längere Route\n"
    "                            wird NAME-1, NAME-2, ...; jeder Teil beginnt mit dem letzten\n"
    "                            Wegpunkt des vorigen\n"
    "      --reduce N            Tracks und Linien auf N Punkte verkleinern, Enden und benannte Punkte\n"
    "                            bleiben (0: alle Punkte behalten; ohne: --max-points, sonst 255 für\n"
    "                            Reiserouten, 250 für GPX)\n"
    "  -h, --help                diese Hilfe zeigen\n"
    "      --version             die Version zeigen\n"
    "\n"
    "Rückgabewert: 0 alles umgewandelt, 1 eine Datei war nicht lesbar, ungültig oder nicht schreibbar,\n"
    "Punkte fehlen oder nur die erste von mehreren Routen ging auf die Standardausgabe, 2 falscher Aufruf.\n";

void Say(int errFd, const std::string& message) {
    WriteText(errFd, message + "\n");
}

int UsageError(int errFd, const std::string& message) {
    Say(errFd, "kalmo-itn: " + message);
    WriteText(errFd,
              "Aufruf: kalmo-itn ROUTENDATEI | kalmo-itn -o VERZEICHNIS ROUTENDATEI... (mehr mit --help)\n");
    return 2;
}

std::string Degrees(std::int64_t hundredThousandths) {
    char text[24];
    return std::string(text, FormatDegrees(hundredThousandths, text));
}

// Where the routes of one route file go: with -o each route into files of its own, named once the file is
// read (a file of several routes names them after its routes); to standard output the first route only.
class OutputFiles : public RouteFiles {
public:
    OutputFiles(const ItnOptions& options, const WayPointFormat& format, int outFd, std::string fileStem,
                std::string fileRouteName, RouteWriter::OnLeftOut onLeftOut,
                std::function<void(std::size_t, std::string_view)> onPointLeftOut)
        : m_options(options), m_format(format), m_outFd(outFd), m_fileStem(std::move(fileStem)),
          m_fileRouteName(std::move(fileRouteName)), m_onLeftOut(std::move(onLeftOut)),
          m_onPointLeftOut(std::move(onPointLeftOut)) {}

    RouteWriter& BeginRoute(std::string_view name) override {
        std::unique_ptr<RouteOutput> output;
        m_toFile = m_options.outputDir || m_files.empty();
        if (m_options.outputDir) {
            auto file = std::make_unique<FileOutput>(*m_options.outputDir, m_fileStem,
                                                     std::string(m_format.Extension()));
            m_files.push_back(file.get());
            output = std::move(file);
        } else if (m_files.empty()) {
            auto file = std::make_unique<FileOutput>(m_outFd);
            m_files.push_back(file.get());
            output = std::move(file);
        } else {
            // Standard output holds one route: the others are read through and counted, not written.
            output = std::make_unique<NoOutput>();
        }
        if (m_toFile) {
            m_routeNames.emplace_back(name);
        }
        m_outputs.push_back(std::move(output));
        m_writer.emplace(m_format, *m_outputs.back(), name.empty() ? m_fileRouteName : std::string(name),
                         m_options.maxPoints, m_onLeftOut);
        return *m_writer;
    }
    bool EndRoute() override {
        const bool finished = m_writer->Finish();
        m_leftOut += m_writer->LeftOutCount();
        if (m_writer->WrittenCount() > 0) {
            ++m_routeCount;
        } else if (m_toFile) {
            // A route of no point (each one left out) makes no file, and takes no name from the others.
            m_files.pop_back();
            m_routeNames.pop_back();
        }
        return finished;
    }
    void PointLeftOut(std::size_t line, std::string_view why) override {
        ++m_leftOut;
        m_onPointLeftOut(line, why);
    }

    // The files, named after the route file and its routes.
    const std::vector<FileOutput*>& Files() {
        if (m_options.outputDir && m_files.size() > 1) {
            std::vector<std::size_t> partCounts;
            for (const FileOutput* file : m_files) {
                partCounts.push_back(file->PartCount());
            }
            const std::vector<std::string> stems = RouteFileStems(m_fileStem, m_routeNames, partCounts);
            for (std::size_t r = 0; r < m_files.size(); ++r) {
                m_files[r]->SetStem(stems[r]);
            }
        }
        return m_files;
    }
    void Discard() {
        for (FileOutput* file : m_files) {
            file->Discard();
        }
    }
    std::size_t RouteCount() const { return m_routeCount; }
    bool WroteAny() const { return m_routeCount > 0; }
    std::size_t LeftOutCount() const { return m_leftOut; }

private:
    class NoOutput : public RouteOutput {
    public:
        bool BeginPart() override { return true; }
        bool Write(std::string_view) override { return true; }
        bool EndPart() override { return true; }
    };

    const ItnOptions& m_options;
    const WayPointFormat& m_format;
    int m_outFd;
    std::string m_fileStem;
    std::string m_fileRouteName;
    RouteWriter::OnLeftOut m_onLeftOut;
    std::function<void(std::size_t, std::string_view)> m_onPointLeftOut;
    std::vector<std::unique_ptr<RouteOutput>> m_outputs;
    std::vector<FileOutput*> m_files; // the outputs that are files or standard output, in route order
    std::vector<std::string> m_routeNames;
    std::optional<RouteWriter> m_writer;
    bool m_toFile = false;        // the current route's output is one of m_files
    std::size_t m_routeCount = 0; // routes with way points
    std::size_t m_leftOut = 0;
};

// One run: the route files in turn, with what they share.
class ItnRun {
public:
    ItnRun(const ItnOptions& options, int outFd, int errFd)
        : m_options(options), m_outFd(outFd), m_errFd(errFd),
          m_format(MakeWayPointFormat(options.format, options.encoding, "kalmo-itn")) {}

    // The exit code for the route file: 0 or 1.
    int Convert(const std::string& route);
    std::string_view Extension() const { return m_format->Extension(); }

private:
    // True, after saying so, when a file of the route file would replace one written before in this run.
    bool Clashes(const std::string& route, const std::vector<std::string>& paths) const;
    // The reader of the route file's kind (-i, else by its extension; route lists for any other name and
    // standard input), made once per run.
    RouteReader& ReaderFor(const std::string& route);

    const ItnOptions& m_options;
    int m_outFd;
    int m_errFd;
    std::unique_ptr<WayPointFormat> m_format;
    std::unordered_map<const RouteKind*, std::unique_ptr<RouteReader>> m_readers;
    // The files written in this run, by the name the handheld's card knows them by (it ignores letter case),
    // with their paths and the route files they came from: a later route file must not replace one.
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
    const RouteKind* kind = m_options.inputKind;
    if (kind == nullptr && route != "-") {
        kind = RouteKindOf(route);
    }
    if (kind == nullptr) {
        kind = &RouteListKind();
    }
    std::unique_ptr<RouteReader>& reader = m_readers[kind];
    if (!reader) {
        // A path is reduced to what one file takes (--max-points), else to what a navigator takes in one
        // route of the format, unless --reduce says otherwise.
        const std::size_t pathPoints = m_options.pathPoints.value_or(
            m_options.maxPoints != 0 ? m_options.maxPoints : RouteLimits().For(m_options.format));
        reader = kind->makeReader({RouteListConverter::MaxThreads, m_options.maxPoints, pathPoints});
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
    const std::string stem = fromStdin ? std::string() : RouteListStem(route);
    OutputFiles files(
        m_options, *m_format, m_outFd, stem, NarrowToUtf8(stem),
        [this, &shownName](std::size_t line, const LeftOutPoint& point) {
            Say(m_errFd,
                shownName + ", Zeile " + std::to_string(line) + ": Breite " + Degrees(point.latitude) +
                    ", Länge " + Degrees(point.longitude) +
                    " liegt außerhalb von ±90° Breite und ±180° Länge; der Wegpunkt wird ausgelassen.");
        },
        [this, &shownName](std::size_t line, std::string_view why) {
            Say(m_errFd, shownName + ", Zeile " + std::to_string(line) + ": " + std::string(why) +
                             "; der Punkt wird ausgelassen.");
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
        files.Discard();
        Say(m_errFd, CannotOpenMessage(fromStdin ? std::string("-") : route, error));
        return 1;
    case Outcome::DeliverFailed: {
        files.Discard();
        const auto failed = std::find_if(files.Files().begin(), files.Files().end(),
                                         [](const FileOutput* file) { return !file->FailedPath().empty(); });
        Say(m_errFd, (failed != files.Files().end() ? "Datei " + (*failed)->FailedPath()
                                                    : std::string("Die Standardausgabe")) +
                         " kann nicht geschrieben werden. " + SystemErrorText(error));
        return 1;
    }
    case Outcome::Invalid: {
        // Nothing of a file that is no valid route file is put in place, not even the routes before the
        // fault.
        files.Discard();
        const ParseProblem problem = ReaderFor(route).Problem();
        Say(m_errFd, shownName +
                         (problem.line != 0 ? ", Zeile " + std::to_string(problem.line) : std::string()) +
                         ": " + problem.what + ".");
        return 1;
    }
    case Outcome::Done:
        break;
    }
    if (!files.WroteAny()) {
        files.Discard();
        const std::string source = fromStdin ? std::string("der Standardeingabe") : route;
        if (files.LeftOutCount() == 0) {
            Say(m_errFd, "Keine Wegpunkte in " + source + ", nichts geschrieben.");
            return 0;
        }
        // Each point was told as it was left out.
        Say(m_errFd, "Kein Punkt aus " + source + " lässt sich schreiben, nichts geschrieben.");
        return 1;
    }
    int exitCode = files.LeftOutCount() == 0 ? 0 : 1;
    if (m_options.outputDir) {
        std::vector<std::string> paths;
        for (const FileOutput* file : files.Files()) {
            const std::vector<std::string> filePaths = file->Paths();
            paths.insert(paths.end(), filePaths.begin(), filePaths.end());
        }
        if (Clashes(route, paths)) {
            files.Discard();
            return 1;
        }
        // A folder where a file is to go would stop the renames half-way, with some of the route file's files
        // in place and others not: none is put in place then.
        for (const std::string& path : paths) {
            if (const FileKind kind = KindOf(path);
                kind != FileKind::Missing && kind != FileKind::RegularFile) {
                files.Discard();
                Say(m_errFd, "Datei " + path + " kann nicht geschrieben werden. " +
                                 SystemErrorText(kind == FileKind::Folder ? EISDIR : EEXIST));
                return 1;
            }
        }
        for (FileOutput* file : files.Files()) {
            const std::vector<std::string> filePaths = file->Paths(); // Commit forgets the parts
            if (!file->Commit()) {
                error = errno;
                files.Discard();
                Say(m_errFd, "Datei " + file->FailedPath() + " kann nicht geschrieben werden. " +
                                 SystemErrorText(error));
                return 1;
            }
            // Only what is in place counts: a route file that wrote nothing leaves its names to later ones.
            for (const std::string& path : filePaths) {
                m_written.emplace(FoldCase(path.substr(BaseNameStart(path))), Written{path, route});
            }
        }
    } else if (files.RouteCount() > 1) {
        Say(m_errFd,
            shownName + " enthält " + std::to_string(files.RouteCount()) +
                " Routen; auf die Standardausgabe geht nur die erste. Mit -o wird jede eine Datei für "
                "sich.");
        exitCode = 1;
    }
    return exitCode;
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
