#include "platform/FileSystem.h"
#include "tools/ItnCommand.h"

#include <clocale>
#include <csignal>

int main(int argc, char** argv) {
    // First, before the converter starts its threads: a run ended by a signal leaves no temporary file
    // behind.
    kalmo::RemoveTemporaryFilesOnTermination();
    std::setlocale(LC_ALL, "");
#ifdef SIGPIPE
    // A closed pipe on the output is an ordinary write error, reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    constexpr int StandardInput = 0;
    constexpr int StandardOutput = 1;
    constexpr int StandardError = 2;
    // Route lists and itineraries are bytes: no line end may be rewritten on the way in or out.
    kalmo::UseBinaryMode(StandardInput);
    kalmo::UseBinaryMode(StandardOutput);
    return kalmo::RunItnCommand(std::vector<std::string>(argv + 1, argv + argc), StandardOutput,
                                StandardError);
}
