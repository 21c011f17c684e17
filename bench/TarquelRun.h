// One unattended run of the program Tarquel beside a benchmark, as a Vellicor run starts it (its
// parameters file, its log, its result file), over a list of numbered pages, in a folder of its
// own with its own copy of the program; and what the run left: the files saved whole, the error
// pages, when the last file was written, the lines of its log.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace vel::bench {

// From now on SIGINT, SIGTERM and SIGHUP end the benchmark's waits (Interrupted) instead of the
// process, so that what it started is ended and removed on the way out.
void CatchSignals();
// One of those signals came.
bool Interrupted();

// The page of 2 KB that the servers of the outage benchmarks answer with.
const std::string& OutagePage();

// The files of the save folder so far (the temporaries, whose names begin with '.', not counted).
int Arrived(const std::filesystem::path& folder);

// Which of the list's URLs 1..count a figure is about (nullptr: every one).
using Among = std::function<bool(int n)>;

struct Saved {
    int whole = 0;   // holding the page
    int others = 0;  // holding something else (an error page)
};

struct RunEnd {
    double seconds = 0;
    bool capped = false;  // killed at its cap of seconds
    int exitCode = 0;     // -1 when it did not end normally (a crash, or the kill at the cap)
};

class TarquelRun {
public:
    // A new folder `name` in `folder`, with a copy of `program` in it.
    TarquelRun(const std::filesystem::path& folder, const std::filesystem::path& program,
               const std::string& name);
    std::filesystem::path SaveFolder() const { return folder_ / "saved"; }

    // Runs the list of URLs 1..count (URL n saved as "<n>.html"), calling `watch` with the
    // seconds since the start every 50 ms meanwhile; a run still going after `capSeconds` is
    // ended (SIGTERM, then SIGKILL after 10 s). Fail when Tarquel does not start, and, once it
    // is ended, when a signal interrupts the benchmark.
    RunEnd Run(int count, const std::function<std::string(int)>& url, double capSeconds,
               const std::function<void(double seconds)>& watch = nullptr);

    // The files of the URLs `among` that the save folder holds: whole when they hold the page,
    // or the body that `body(n)` names.
    Saved Files(const Among& among = nullptr,
                const std::function<const std::string&(int)>& body = nullptr) const;
    // The file of URL n holds exactly `content` (a body other than the page).
    bool Holds(int n, const std::string& content) const;
    // The seconds from the run's start to the last write of a whole file of the URLs `among`;
    // -1 when there is none.
    double LastSaved(const Among& among = nullptr) const;
    // The log's lines that hold all of the texts.
    int LogLines(const std::string& text, const std::string& also = "") const;
    // The URLs `among` that a line of the log gives up ("Given up ... URL=<url>"), each once.
    int GivenUp(const Among& among = nullptr) const;
    // The URLs `among` that the save folder holds no file of and that no line of the log gives
    // up: those the run left unaccounted for.
    int Unnamed(const Among& among = nullptr) const;
    // Prints the run's seconds, files and log counts on stderr, with the note when not empty.
    void Describe(const std::string& name, const RunEnd& end, const std::string& note = "") const;

private:
    // The URLs named in the log's lines that give one up.
    std::set<std::string> GivenUpUrls() const;

    std::filesystem::path folder_;
    int count_ = 0;
    std::function<std::string(int)> url_;
    timespec started_{};  // the wall clock at the start, as the files' times are
};

}  // namespace vel::bench
