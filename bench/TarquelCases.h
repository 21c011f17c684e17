// What the benchmarks of Tarquel's trouble share: the setting of a case (a Qt application, a
// folder of its own, the program to run) and the failure that ends it, the servers they run the
// program against (nginx at 30 requests a second, loopback sockets that refuse or never answer),
// nginx that flaps, and how their figures are named and printed (<case>_<figure>).
#pragma once

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TarquelRun.h"
#include "TestNginx.h"

namespace vel::bench {

constexpr double kPace = 30;  // the servers' requests a second

// A loopback socket bound to a free port; listening (a server that takes connections and never
// answers: the system completes them, nobody reads) or not (the port then refuses).
class Socket {
public:
    // Fail when no port can be had.
    explicit Socket(bool listening);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    // "http://127.0.0.1:<port>/f/<n>.html".
    std::string Url(int n) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// nginx (the tests' launcher, a child of the benchmark) serving the page as its location lines
// say. Its folder's file "flag", which the benchmark makes and removes, lets a location change
// its answer meanwhile (`if (-f <Flag()>)`).
class Nginx {
public:
    // `locations` go into the server block, `http` into the http block. With `accessLog` each
    // request is logged in the launcher's format (AccessLog) unless `locations` name a log of
    // their own; without it nothing is logged. Fail when nginx is missing or does not come up.
    Nginx(const std::filesystem::path& folder, const std::string& locations,
          const std::string& http, bool accessLog = false);
    static std::filesystem::path Flag(const std::filesystem::path& folder) {
        return folder / "flag";
    }
    std::string Url(const std::string& path) const { return nginx_.HttpUrl(path); }
    std::string Url(int n) const { return Url("/f/" + std::to_string(n) + ".html"); }
    void Stop() { nginx_.Stop(); }
    // Starts nginx again on its port; a port that another program holds for a moment is tried
    // again for a few seconds.
    void Restart();
    void SetFlag(bool on);
    std::string AccessLog() const { return nginx_.AccessLog(); }
    // A file of nginx's folder (a log of its own format).
    std::string ServerFile(const std::string& name) const;

private:
    std::filesystem::path folder_;
    vel::testing::TestNginx nginx_;
};

// The pace of nginx's pages: 30 requests a second, the requests beyond waiting in nginx.
inline const char* const kPaceZone = "limit_req_zone $binary_remote_addr zone=pace:1m rate=30r/s;";

// The location of the paced pages under /f/, the lines `first` ahead of the pace.
std::string PacedPages(const std::string& first = "");

// nginx serving the paced pages and nothing else.
class PacedNginx : public Nginx {
public:
    explicit PacedNginx(const std::filesystem::path& folder)
        : Nginx(folder, PacedPages(), kPaceZone) {}
};

// A case's setting: the application that Tarquel's runs need, a new temporary folder (removed
// with the setting, unless VELLICOR_BENCH_KEEP is set: then its path is printed, so that the
// runs' logs can be read) and the program Tarquel beside the benchmark. Fail when there is none.
struct Setting {
    Setting();
    ~Setting();
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app;
    std::filesystem::path folder;
    std::filesystem::path program;
};

// Runs the benchmark's body, a signal ending its waits (CatchSignals); a failure is printed and
// ends the benchmark with status 1, once what the body started is ended and removed.
void Guarded(const std::function<void(Setting&)>& body);

// The names of the cases' figures: every case with every kind.
std::vector<std::string> Figures(const std::vector<std::string>& cases,
                                 const std::vector<std::string>& kinds);

// The value with one decimal.
std::string Fixed(double value);

void Report(const std::string& name, double value, const char* unit);

// The run's _seconds and _capped.
void ReportEnd(const std::string& name, const RunEnd& end);

// The run's _lost (of the `good` URLs that `isGood` names, every one when nullptr) and _errors
// (of every URL).
void ReportFiles(const std::string& name, const TarquelRun& run, int good,
                 const Among& isGood = nullptr);

// Inline, so that each file's registrations, which name them, find them made.
inline const std::vector<std::string> kFileFigures = {"lost", "errors", "seconds", "capped"};
inline const std::vector<std::string> kTimeFigures = {"seconds", "capped"};

// `pages` paced pages; nginx is up for `up` s from the first file that arrives, then down for
// `down` s, and so on to the run's end (capped at `cap` s): the kFileFigures of case `name`.
void Flapping(const std::string& name, int pages, double down, double up, double cap = 600);

}  // namespace vel::bench
