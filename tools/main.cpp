#include "tools/ItnCommand.h"

#include <clocale>
#include <csignal>
#include <unistd.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // A closed pipe on the output is an ordinary write error, reported like any other.
    std::signal(SIGPIPE, SIG_IGN);
    return kalmo::RunItnCommand(std::vector<std::string>(argv + 1, argv + argc), STDOUT_FILENO, STDERR_FILENO);
}
