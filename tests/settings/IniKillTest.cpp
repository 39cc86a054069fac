/*
 * Runs the separate writer program on a fresh settings folder, kills it with SIGKILL after a
 * random delay, and checks the settings file left behind, eighty times in a row. Each round starts
 * a writer with its standard output on a pipe, kills and reaps it, counts the generations it
 * printed and any extra folder entry the kill left, then parses the file and compares it byte for
 * byte with the content of the generation it names. The seed is recorded as a test property and
 * traced in every round, so a failing round can be repeated.
 */
#include "tests/settings/IniGeneration.h"
#include "tests/settings/SettingsFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Declared so that posix_spawn can hand the test's own environment on to the writer.
extern char** environ;

namespace kalmo {
namespace {

class IniKillTest : public test::SettingsFolder {
protected:
    // Starts the writer on this test's folder with its standard output into a pipe.
    pid_t StartWriter(int& output) {
        // With O_CLOEXEC neither pipe end leaks into the writer except as its standard output,
        // which the dup2 action sets up; the parent closes the write end below so that reading
        // ends once the writer is dead.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return -1;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const std::string folder = m_dir.string();
        char* argv[] = {const_cast<char*>(KALMO_INI_WRITER), const_cast<char*>(folder.c_str()), nullptr};
        pid_t pid = -1;
        // On a failed spawn the pid stays -1 for the caller to check; the read end is handed back
        // either way and belongs to the caller.
        if (::posix_spawn(&pid, KALMO_INI_WRITER, &actions, nullptr, argv, environ) != 0) {
            pid = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output = fds[0];
        return pid;
    }

    static std::string ReadToEnd(int fd) {
        std::string text;
        char buffer[4096];
        // Reads until end of file, which comes only when every write end is closed, here when the
        // killed writer is gone, or until a read error.
        for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(fd);
        return text;
    }

    // Entries in the folder besides the settings file itself; after a kill, a rise over the count
    // taken before it is read as a temporary file left by a write that was cut off.
    int LeftoverCount() const {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(m_dir),
                                              std::filesystem::directory_iterator())) -
               1;
    }
};

// A process that writes the settings file is killed at random moments, many times; every time the file is
// either the one before or a newer one, whole, and never older than the one found last.
TEST_F(IniKillTest, AKillAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    // Generation 0 is written directly, so the first writer reads 0 and writes generation 1.
    WriteBytes(IniPath(), test::GenerationContent(0).Serialize());
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // The kill falls anywhere from at once up to 120 ms after the start.
    std::uniform_int_distribution<int> delayMicroseconds(0, 120'000);
    RecordProperty("seed", std::to_string(seed));

    constexpr int Rounds = 80;
    long lastGeneration = 0;
    int writes = 0;
    int killsWhileWriting = 0;
    for (int round = 0; round < Rounds; ++round) {
        const int delay = delayMicroseconds(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ", kill after " +
                     std::to_string(delay) + " µs");
        int output = -1;
        const pid_t writer = StartWriter(output);
        ASSERT_GT(writer, 0);
        // Taken before the kill so that only an entry this round leaves counts, not one left by an
        // earlier round.
        const int leftoversBefore = LeftoverCount();
        // The delay is the moment of the kill that this round tries, not a wait for anything.
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // The writer loops forever, so it must end by the signal; an exit with 1 or 2 means it
        // failed on its own.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        const std::string printed = ReadToEnd(output);
        // The writer prints one line per generation only after Write has succeeded, so lines count
        // whole files written.
        writes += static_cast<int>(std::count(printed.begin(), printed.end(), '\n'));
        killsWhileWriting += LeftoverCount() > leftoversBefore ? 1 : 0;

        const std::string bytes = ReadBytes(IniPath());
        const IniContent content = IniContent::Parse(bytes);
        // A file without a Generation key reads as -1, which fails the next check because the last
        // generation is at least 0.
        const long generation =
            std::stol(std::string(content.Value("Mainform", "Generation").value_or("-1")));
        // A written generation must never be lost: if round 5 found 12, round 6 must find 12 or
        // more.
        ASSERT_GE(generation, lastGeneration);
        // Every value carries its generation tag, so a file cut short or mixed from two
        // generations differs from the regenerated text.
        ASSERT_TRUE(bytes == test::GenerationContent(generation).Serialize())
            << "the file of generation " << generation << " is damaged (" << bytes.size() << " bytes)";
        lastGeneration = generation;
    }
    std::printf("%d kills, %d files written, %d kills while a file was being written (temporary file left)\n",
                Rounds, writes, killsWhileWriting);
}

} // namespace
} // namespace kalmo
