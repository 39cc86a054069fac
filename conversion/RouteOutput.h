#pragma once

#include <string_view>

namespace kalmo {

// Where RouteWriter puts the files made of one route list: a file per part (one part unless a limit of way
// points splits the route), each written in order. Each call returns false, with errno set, when writing
// failed; nothing more is asked of the output then.
class RouteOutput {
public:
    virtual ~RouteOutput() = default;

    virtual bool BeginPart() = 0;
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool EndPart() = 0;
};

} // namespace kalmo
