#pragma once

// A sink that writes down what a parser hands it, one line per call, so that a test compares it as text and a
// script compares it with other readers of the same file:
//   route<TAB>name / point<TAB>line<TAB>lat<TAB>lon<TAB>stop|pass<TAB>name / end
//   path<TAB>name<TAB>count, then per point <TAB>lat<TAB>lon[<TAB>name]
//   leftout<TAB>line<TAB>why
// Degrees are written with seven decimals, exactly as the parser has them.

#include "conversion/RouteParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kalmo::test {

inline std::string Degrees(std::int32_t value) {
    const std::int64_t magnitude = std::llabs(value);
    const std::string fraction = std::to_string(magnitude % 10'000'000);
    std::string text = value < 0 ? "-" : "";
    text.append(std::to_string(magnitude / 10'000'000)).append(".");
    return text.append(7 - fraction.size(), '0').append(fraction);
}

class RecordingSink : public RouteSink {
public:
    // failAfter: the number of calls after which writing fails (as a full disk would), 0 for never.
    explicit RecordingSink(std::size_t failAfter = 0) : m_failAfter(failAfter) {}

    void BeginRoute(std::string_view name) override { Record("route\t" + std::string(name) + "\n"); }
    void AddPoint(const RoutePoint& point) override {
        Record("point\t" + std::to_string(point.line) + "\t" + Degrees(point.latitude) + "\t" +
               Degrees(point.longitude) + (point.role == RoutePoint::Role::Stop ? "\tstop\t" : "\tpass\t") +
               point.name + "\n");
    }
    void EndRoute() override { Record("end\n"); }
    void AddPath(std::string_view name, Path path) override {
        std::string text = "path\t" + std::string(name) + "\t" + std::to_string(path.points.size()) + "\n";
        for (const PathPoint& point : path.points) {
            // Appended piece by piece: g++ 12 warns wrongly about "\t" + a temporary string here.
            text.append("\t").append(Degrees(point.latitude)).append("\t").append(Degrees(point.longitude));
            if (point.name != PathPoint::NoName) {
                text.append("\t").append(path.names.at(point.name));
            }
            text.append("\n");
        }
        Record(text);
    }
    void LeftOut(std::size_t line, std::string_view why) override {
        Record("leftout\t" + std::to_string(line) + "\t" + std::string(why) + "\n");
    }
    bool Failed() const override { return m_failAfter != 0 && m_calls >= m_failAfter; }

    const std::string& Text() const { return m_text; }
    std::size_t Calls() const { return m_calls; }
    // Calls made after writing had failed: a parser must make none.
    std::size_t CallsAfterFailure() const { return m_callsAfterFailure; }

private:
    void Record(const std::string& text) {
        m_callsAfterFailure += Failed() ? 1 : 0;
        ++m_calls;
        m_text += text;
    }

    std::size_t m_failAfter;
    std::size_t m_calls = 0;
    std::size_t m_callsAfterFailure = 0;
    std::string m_text;
};

} // namespace kalmo::test
