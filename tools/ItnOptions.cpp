#include "tools/ItnOptions.h"

#include <algorithm>

namespace kalmo {

bool ParseItnOptions(const std::vector<std::string>& args, ItnOptions& options, std::string& error) {
    options = {};
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 == args.size()) {
                error = "Nach " + arg + " fehlt das Verzeichnis.";
                return false;
            }
            options.outputDir = args[++i];
        } else if (arg.starts_with("--output=")) {
            options.outputDir = arg.substr(9);
        } else if (arg.starts_with("-o")) {
            options.outputDir = arg.substr(2);
        } else {
            error = "Unbekannte Option " + arg + ".";
            return false;
        }
    }
    if (options.routes.empty()) {
        error = "Keine Wegliste angegeben.";
        return false;
    }
    if (!options.outputDir && options.routes.size() > 1) {
        error = "Ohne -o wird genau eine Wegliste umgewandelt.";
        return false;
    }
    if (options.outputDir && options.outputDir->empty()) {
        error = "Das Verzeichnis nach -o ist leer.";
        return false;
    }
    if (options.outputDir &&
        std::find(options.routes.begin(), options.routes.end(), "-") != options.routes.end()) {
        error = "Mit -o braucht jede Wegliste einen Dateinamen.";
        return false;
    }
    return true;
}

} // namespace kalmo
