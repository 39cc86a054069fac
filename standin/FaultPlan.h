#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalmo::standin {

enum class Fault : std::size_t { Refuse, Hang, ConnectFail, Detach, Find, Create, Write, Delete, Count };

// The faults that RAPI_FAULTS asks for: a comma-separated list of
//     name[=N][*K]
// name: refuse, hang, connect-fail, detach, find, create, write, delete. "=N" only for write: the N-th write
// on each open file fails (default 1). "*K": the fault fires K times, then it is spent (default: every time).
class FaultPlan {
public:
    // Nothing when the text is not of that form.
    static std::optional<FaultPlan> Parse(std::string_view text);

    bool Has(Fault fault) const { return Rule(fault).active; }
    // The N of write=N.
    unsigned WriteNumber() const { return Rule(Fault::Write).number; }
    // True when the fault is asked for and not yet spent; counts one firing.
    bool Fire(Fault fault);

private:
    struct FaultRule {
        bool active = false;
        unsigned number = 1;
        std::optional<unsigned> remaining; // empty: never spent
    };
    const FaultRule& Rule(Fault fault) const { return m_rules[static_cast<std::size_t>(fault)]; }

    std::array<FaultRule, static_cast<std::size_t>(Fault::Count)> m_rules{};
};

} // namespace kalmo::standin
