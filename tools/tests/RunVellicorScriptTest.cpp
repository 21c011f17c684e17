// `make run`'s script on a stand-in Vellicor that logs as the program does, after an earlier run
// that left its report and log lines: the report is shown only when this run's own log lines say
// that it wrote it, this run's lines are shown otherwise and after any status but 0, and the last
// line and the exit status are the program's.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The log's lines as the program writes them.
std::string LogText(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& t : texts) text += "Date: 1/2/2024  Time: 9:00:00 AM >> " + t + "\r\n";
    return text;
}

TEST(RunVellicorScriptTest, ShowsTheReportOnlyWhenThisRunWroteItAndEndsWithTheProgramsStatus) {
    const fs::path dir =
        fs::temp_directory_path() / ("vellicor-runscript-" + std::to_string(::getpid()));
    const fs::path bin = dir / "build/bin",
                   report = bin / "Demo-EOD/RESULTS/acmd1MarketTimingReport.html";
    fs::remove_all(dir);
    fs::create_directories(dir / "tools");
    fs::create_directories(report.parent_path());
    fs::copy_file(RUN_VELLICOR_SCRIPT, dir / "tools/run-vellicor.sh");
    const auto write = [](const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    };
    // The stand-in appends run-lines to the log (after emptying it, as a start past the log's limit
    // does, when run-anew exists), writes run-report as the report when it exists, and ends with
    // the status in run-status.
    write(bin / "Vellicor",
          "#!/bin/sh\ncd \"$(dirname \"$0\")\"\n[ -e run-anew ] && : > Vellicor.log\n"
          "cat run-lines >> Vellicor.log\n"
          "[ -e run-report ] && cp run-report Demo-EOD/RESULTS/acmd1MarketTimingReport.html\n"
          "exit $(cat run-status)\n");
    fs::permissions(bin / "Vellicor", fs::perms::owner_all);
    const auto reportText = [](const char* profit) {
        return std::string("Average net compound profit [%] = ") + profit +
               "\r\nTrading rallies = 12\r\n";
    };
    const std::string timed = "Autorun mode - Market Timing - End.";
    struct Scenario {
        int status;
        bool writesReport, startsLogAnew;
        std::vector<std::string> lines;  // this run's log, shown without a report or after 1, 2
    };
    const Scenario scenarios[] = {
        {0, true, false, {"Autorun mode - Start.", timed}},
        {1, false, false, {"Autorun mode - Start.", "Autorun mode - Error - No .eodstru!"}},
        {2, true, false, {"Not downloaded: AAAD.csv", timed}},
        {0, false, false, {"Autorun mode - Start.", "Autorun mode - End."}},  // no timing asked
        {0, true, true, {"Autorun mode - Start.", timed}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.lines[1] + (s.startsLogAnew ? ", log started anew" : ""));
        // What an earlier run left: its report and a log longer than this run's lines.
        write(report, reportText("1.5"));
        write(bin / "Vellicor.log",
              LogText(std::vector<std::string>(40, "Earlier run.")) + LogText({timed}));
        write(bin / "run-lines", LogText(s.lines) + LogText({"Exiting Vellicor."}));
        write(bin / "run-status", std::to_string(s.status));
        fs::remove(bin / "run-report");
        fs::remove(bin / "run-anew");
        if (s.writesReport) write(bin / "run-report", reportText("7.25"));
        if (s.startsLogAnew) write(bin / "run-anew", "");

        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY bash '" +
                                    (dir / "tools/run-vellicor.sh").string() +
                                    "' Demo.autorun 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        const int raw = ::pclose(pipe);
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.status) << out;
        const size_t last = out.rfind('\n', out.size() - 2);
        EXPECT_EQ(out.substr(last + 1),
                  "Vellicor ended with status " + std::to_string(s.status) + ".\n")
            << out;
        EXPECT_EQ(out.find("= 1.5"), std::string::npos) << out;
        EXPECT_EQ(out.find("Earlier run"), std::string::npos) << out;
        EXPECT_EQ(
            out.find("Market timing report: " + report.string() +
                     "\nBasket average net compound profit [%] = 7.25   Trading rallies = 12\n") !=
                std::string::npos,
            s.writesReport)
            << out;
        EXPECT_EQ(out.find("\n  " + s.lines[1] + "\n") != std::string::npos,
                  !s.writesReport || s.status != 0)
            << out;
    }
    fs::remove_all(dir);
}

}  // namespace
