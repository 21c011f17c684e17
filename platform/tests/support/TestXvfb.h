// A live X display for the tests that need one: an Xvfb server of the test's own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cstdlib>
#include <string>
#include <vector>

// In a test (or its fixture's SetUp) that needs a live X display: skips it where Xvfb is not
// installed, and fails it under CI, which installs it.
#define VEL_REQUIRE_XVFB()                                                                     \
    do {                                                                                       \
        if (!vel::testing::TestXvfb::Installed()) {                                            \
            if (std::getenv("CI") != nullptr)                                                  \
                FAIL() << "Xvfb is not installed; tools/ensure-deps.sh installs it as root";   \
            GTEST_SKIP() << "Xvfb is not installed; tools/ensure-deps.sh installs it as root"; \
        }                                                                                      \
    } while (false)

namespace vel::testing {

// An X server of the test's own (Xvfb at the first free display number, which it reports),
// ended with its owner. Unless `resets`, it does not reset when its last client leaves, since a
// connection during the reset would be refused. With an authority file it takes only the clients
// that show a cookie of the file.
class TestXvfb {
public:
    // Whether Xvfb is there to be started.
    static bool Installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
    }
    explicit TestXvfb(const std::string& authority = "", bool resets = false) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp"};
        if (!resets) arguments.push_back("-noreset");
        if (!authority.empty()) arguments.insert(arguments.end(), {"-auth", authority});
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && ::poll(&wait, 1, 10000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (c == '\n' && !number.empty()) display_ = ":" + number;
    }
    ~TestXvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    TestXvfb(const TestXvfb&) = delete;
    TestXvfb& operator=(const TestXvfb&) = delete;
    // ":<n>", "" when the server did not come up.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace vel::testing
