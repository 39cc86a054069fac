#pragma once

#include <string>
#include <vector>

namespace kalmo {

// The command-line converter: kalmo-itn ROUTE writes the itinerary to outFd; kalmo-itn -o DIR ROUTE... writes
// one itinerary file per route list into DIR. Messages go to errFd. Returns the exit code: 0 success, 1 a
// file could not be read or written (the others are still converted), 2 bad usage.
int RunItnCommand(const std::vector<std::string>& args, int outFd, int errFd);

} // namespace kalmo
