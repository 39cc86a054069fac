/*
 * Reads a fault list such as "write=3*2, hang" into one rule for each named fault, which the
 * standin then asks with Fire when it reaches that fault's point. Parse refuses the whole text at
 * the first bad item, and Fire uses up a rule's count as it answers.
 */
#include "standin/FaultPlan.h"

#include <charconv>
#include <utility>

namespace kalmo::standin {
namespace {

constexpr std::array<std::pair<std::string_view, Fault>, 8> FaultNames = {{
    {"refuse", Fault::Refuse},
    {"hang", Fault::Hang},
    {"connect-fail", Fault::ConnectFail},
    {"detach", Fault::Detach},
    {"find", Fault::Find},
    {"create", Fault::Create},
    {"write", Fault::Write},
    {"delete", Fault::Delete},
}};

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<unsigned> PositiveNumber(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars refuses a sign, a space and an overflow; zero is refused too. So "hang * 2" is
    // refused.
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<FaultPlan> FaultPlan::Parse(std::string_view text) {
    FaultPlan plan;
    // A closing comma or trailing blanks end the list, but an empty item between commas is an
    // unknown name and refuses it.
    while (!Trim(text).empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = Trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);

        FaultRule rule;
        rule.active = true;
        // The count is split off first: in "write=3*2" it is 2, and "write=3" is left for the
        // number.
        if (const std::size_t star = item.find('*'); star != std::string_view::npos) {
            rule.remaining = PositiveNumber(item.substr(star + 1));
            if (!rule.remaining) {
                return std::nullopt;
            }
            item = item.substr(0, star);
        }
        std::string_view name = item;
        if (const std::size_t equals = item.find('='); equals != std::string_view::npos) {
            name = item.substr(0, equals);
            const auto number = PositiveNumber(item.substr(equals + 1));
            if (name != "write" || !number) {
                return std::nullopt;
            }
            rule.number = *number;
        }
        bool known = false;
        for (const auto& [faultName, fault] : FaultNames) {
            if (name == faultName) {
                // A later item for the same fault replaces the earlier one.
                plan.m_rules[static_cast<std::size_t>(fault)] = rule;
                known = true;
            }
        }
        if (!known) {
            return std::nullopt;
        }
    }
    return plan;
}

bool FaultPlan::Fire(Fault fault) {
    FaultRule& rule = m_rules[static_cast<std::size_t>(fault)];
    if (!rule.active) {
        return false;
    }
    // A rule without a count fires every time; with "*2" it fires twice and then never again.
    if (rule.remaining) {
        if (*rule.remaining == 0) {
            return false;
        }
        --*rule.remaining;
    }
    return true;
}

} // namespace kalmo::standin
