/*
 * Parses kalmo-itn's arguments into ItnOptions in a single pass. The index i is shared with the
 * valueOf and named lambdas, and valueOf advances it when an option's value is the next argument.
 * -h and --version end parsing at once. Checks that join several options run only after the loop.
 * Each failure leaves a German message in error and returns false.
 */
#include "tools/ItnOptions.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace kalmo {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Casting to unsigned char keeps bytes above 127, such as UTF-8 bytes, from reaching
        // tolower as negative values, which is undefined behaviour.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// A count of at least 2 (or 0 where zeroAllowed), in decimal digits.
bool ParseCount(const std::string& text, std::size_t& value, bool zeroAllowed = false) {
    // The limit of 19 digits keeps stoull from throwing: any 19-digit number is below 10^19, which
    // is less than the 64-bit maximum of about 1.8·10^19.
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = static_cast<std::size_t>(std::stoull(text));
    // "1" is always refused, and "0" is accepted only when zeroAllowed is set, as it is for
    // --reduce.
    return value >= 2 || (zeroAllowed && value == 0);
}

} // namespace

bool ParseItnOptions(const std::vector<std::string>& args, ItnOptions& options, std::string& error) {
    // The options are reset, so nothing from an earlier call or a caller's defaults remains.
    options = {};
    bool onlyOperands = false;
    std::size_t i = 0;
    // The value of an option that takes one: "--name=value", "--name value", "-x value" or "-xvalue". False
    // when the line ends before it.
    const auto valueOf = [&](std::string_view shortName, std::string_view longName, std::string& value) {
        const std::string& arg = args[i];
        if (arg.starts_with(longName) && arg.size() > longName.size() && arg[longName.size()] == '=') {
            value = arg.substr(longName.size() + 1);
            return true;
        }
        if (arg == longName || arg == shortName) {
            if (i + 1 == args.size()) {
                return false;
            }
            value = args[++i];
            return true;
        }
        // Only a short option with its value attached reaches this line: "-odir" gives "dir". Long
        // forms were already caught above, and named never matches long-only options in any other
        // form.
        value = arg.substr(shortName.size());
        return true;
    };
    const auto named = [&](std::string_view shortName, std::string_view longName) {
        const std::string& arg = args[i];
        // The index is in range here: an argument exactly equal to the long name ends the test at
        // the first comparison. Because a short name matches as a prefix, "-fgpx" is taken as -f
        // with the value "gpx".
        return arg == longName || (arg.starts_with(longName) && arg[longName.size()] == '=') ||
               (!shortName.empty() && arg.starts_with(shortName));
    };
    std::string value;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "-" stands for standard input, and an empty argument is kept as a route name rather than
        // treated as an option.
        if (onlyOperands || arg == "-" || arg.empty() || arg[0] != '-') {
            options.routes.push_back(arg);
        } else if (arg == "--") {
            onlyOperands = true;
        } else if (arg == "-h" || arg == "--help") {
            // The help is shown whatever else the line holds.
            options.help = true;
            return true;
        } else if (arg == "--version") {
            options.version = true;
            return true;
        } else if (named("-o", "--output")) {
            if (!valueOf("-o", "--output", value)) {
                error = "Nach " + arg + " fehlt das Verzeichnis.";
                return false;
            }
            // When an option is repeated, its last value wins.
            options.outputDir = value;
        } else if (named("-f", "--format")) {
            if (!valueOf("-f", "--format", value)) {
                error = "Nach " + arg + " fehlt das Format.";
                return false;
            }
            // Format names ignore letter case, so "GPX" is accepted as well.
            if (Lower(value) == "itn") {
                options.format = OutputFormat::Itinerary;
            } else if (Lower(value) == "gpx") {
                options.format = OutputFormat::Gpx;
            } else {
                error = "Unbekanntes Format " + value + " (itn oder gpx).";
                return false;
            }
        } else if (named("", "--encoding")) {
            if (!valueOf("", "--encoding", value)) {
                error = "Nach --encoding fehlt die Zeichenkodierung.";
                return false;
            }
            const std::string lower = Lower(value);
            if (lower == "utf-8" || lower == "utf8") {
                options.encoding = TextEncoding::Utf8;
            } else if (lower == "windows-1252" || lower == "cp1252") {
                options.encoding = TextEncoding::Windows1252;
            } else {
                error = "Unbekannte Zeichenkodierung " + value + " (utf-8 oder windows-1252).";
                return false;
            }
        } else if (named("", "--max-points")) {
            if (!valueOf("", "--max-points", value)) {
                error = "Nach --max-points fehlt die Zahl.";
                return false;
            }
            if (!ParseCount(value, options.maxPoints)) {
                error = "--max-points braucht eine ganze Zahl ab 2, nicht " + value + ".";
                return false;
            }
        } else if (named("", "--reduce")) {
            if (!valueOf("", "--reduce", value)) {
                error = "Nach --reduce fehlt die Zahl.";
                return false;
            }
            std::size_t points = 0;
            if (!ParseCount(value, points, true)) {
                error = "--reduce braucht 0 oder eine ganze Zahl ab 2, nicht " + value + ".";
                return false;
            }
            // 0 is stored rather than left unset, so "--reduce 0" keeps all points. With no
            // --reduce at all, ItnCommand falls back to --max-points or the format's limit.
            options.pathPoints = points;
        } else if (named("-i", "--input-format")) {
            if (!valueOf("-i", "--input-format", value)) {
                error = "Nach " + arg + " fehlt die Art der Routendatei.";
                return false;
            }
            options.inputKind = RouteKindNamed(value);
            if (options.inputKind == nullptr) {
                std::string names;
                // The message lists the known kinds, joined as "txt, gpx, ...".
                for (const RouteKind& kind : RouteKinds()) {
                    names += (names.empty() ? "" : ", ") + std::string(kind.name);
                }
                error = "Unbekannte Art der Routendatei " + value + " (" + names + ").";
                return false;
            }
        } else {
            error = "Unbekannte Option " + arg + ".";
            return false;
        }
    }
    // These checks wait until every argument is read, because options may follow the route files,
    // as in "ROUTE -o DIR".
    if (options.routes.empty()) {
        error = "Keine Routendatei angegeben.";
        return false;
    }
    if (!options.outputDir && options.routes.size() > 1) {
        error = "Ohne -o wird genau eine Routendatei umgewandelt.";
        return false;
    }
    if (options.outputDir && options.outputDir->empty()) {
        error = "Das Verzeichnis nach -o ist leer.";
        return false;
    }
    // Output files are named after the route file, and standard input has no name to give them.
    if (options.outputDir &&
        std::find(options.routes.begin(), options.routes.end(), "-") != options.routes.end()) {
        error = "Mit -o braucht jede Routendatei einen Dateinamen.";
        return false;
    }
    // A maxPoints of 0 means --max-points was not given, since ParseCount never yields 0 for it.
    if (options.maxPoints != 0 && !options.outputDir) {
        error = "--max-points braucht -o: die Teile werden eigene Dateien.";
        return false;
    }
    return true;
}

} // namespace kalmo
