// What servers that fail, flap, shed load or stall, and a save folder that is full, cost a daily
// download: the program Tarquel runs unattended beside the benchmark (TarquelRun) against nginx on
// loopback (tools/ensure-deps.sh installs it) or the benchmark's own server (BenchServer), both
// serving pages of 2 KB at 30 requests a second, the requests beyond waiting, unless said
// otherwise. Every case prints its figures as <case>_<figure>: _lost the good files not saved,
// _errors the files that hold something else than the page (an error page), _seconds the run's
// seconds, _capped 1 when the run was killed at its cap (a generous bound, so that a case always
// ends). The aims are in brackets; a figure never fails the benchmark. Each run's log counts go
// to stderr. The cases, grouped by the start of their names:
//   tarquel_outage_<n>s           2000 pages; nginx is stopped once 300 files have arrived and
//                                 started again on its port n s later, n = 5, 30, 60, 90 (0 lost);
//   tarquel_outage_2x30s, _3x45s  the same with outages that begin once 300, 800 (and 1300) files
//                                 have arrived (0 lost);
//   tarquel_flapping_4down_4up    1000 pages; nginx is up for 4 s from the first file, down 4 s,
//                                 and so on (0 lost);
//   tarquel_flapping_10down_2up   300 pages; up 2 s, down 10 s, and so on (0 lost);
//   tarquel_bad_urls_head         5 URLs that nginx always answers with 503, then 100 good ones;
//   tarquel_bad_urls_every_20th   400 URLs, every 20th always 503: the good files lost (0), the
//                                 seconds (under 90), _given_up the bad URLs that the log gives
//                                 up after their attempts (all), _bad_requests_min and _max the
//                                 requests that nginx got for one bad URL;
//   tarquel_stall_late_start      60 URLs of a server that refuses for 5 s and then comes up,
//                                 its first 5 URLs sending their head and then no byte for ever
//                                 (0 of the 55 good ones lost);
//   tarquel_stall_10_of_300       300 URLs, every 30th from the 15th sends its head and then no
//                                 byte (0 of the 290 good ones lost, _last_good the second of
//                                 the last good file under 60, the run under 300 s);
//   tarquel_rate_limit_5rps       300 pages from nginx limited to 5 requests a second without a
//                                 burst, answering 429 beyond (0 lost, 0 errors, under 80 s),
//                                 _refusals the 429 answers;
//   tarquel_retry_after_2s        600 pages; once 300 have arrived nginx answers 503 with
//                                 "Retry-After: 2" for 10 s (0 lost); _min_gap the least seconds
//                                 between such an answer and the next request that nginx got
//                                 (2 or more), _early the requests within 2 s of one (0);
//   tarquel_refused_<n>, tarquel_refused_unresolvable_<n>, tarquel_refused_always_503_<n>
//                                 n = 200, 2000 URLs of a port that refuses, of a name that does
//                                 not resolve, of nginx answering 503 to all (under 150 s);
//   tarquel_silent_200            200 URLs of a server that takes connections and never answers
//                                 (under 300 s);
//   tarquel_one_url_down_20s      a list of one URL, whose port refuses for 20 s and then serves
//                                 (0 lost);
//   tarquel_full_folder           2000 pages into a save folder of 2 MiB that stays full (under
//                                 150 s);
//   tarquel_full_folder_freed     the same folder made larger 40 s after it became full (0 lost);
//   tarquel_503_window            2000 pages; nginx answers 503 for 3 s once 300 have arrived
//                                 (0 errors, 0 lost);
//   tarquel_interleaved           100 URLs, every second one of a port that refuses (the 50 live
//                                 ones lost 0, under 90 s);
//   tarquel_full_folder_64k_5hosts
//                                 300 pages of 100 KB from five of the benchmark's servers, in
//                                 turn, into a save folder of 64 KB: _given_up the URLs that the
//                                 log gives up (all 300), _unnamed those neither saved nor given
//                                 up (0), _ended 1 when the run ended by itself (under 150 s);
//   tarquel_outage_10s_random_503_seeds
//                                 150 URLs of the benchmark's server, which answers a seeded 50 %
//                                 of the requests with 503 and refuses connections from 4 s to
//                                 14 s of its time, for each of five seeds: _given_up_seed<k>
//                                 (0), _lost_seed<k>, _seconds_seed<k>, and their _given_up,
//                                 _lost, _capped over the seeds, with _errors the 503 pages saved;
//   tarquel_outage_10s_random_503_full_25s_seeds
//                                 the same with a save folder of 1 MiB that a file of the
//                                 benchmark's fills until 25 s from the run's start (0 given up).
// The full folder's cases mount a tmpfs, so only as root; they are skipped otherwise.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "BenchFiles.h"
#include "BenchServer.h"
#include "TarquelCases.h"
#include "TarquelRun.h"

namespace {

namespace fs = std::filesystem;
using vel::bench::Among;
using vel::bench::Arrived;
using vel::bench::BenchServer;
using vel::bench::Fail;
using vel::bench::Figures;
using vel::bench::Fixed;
using vel::bench::Flapping;
using vel::bench::Guarded;
using vel::bench::kFileFigures;
using vel::bench::kPace;
using vel::bench::kPaceZone;
using vel::bench::kTimeFigures;
using vel::bench::Nginx;
using vel::bench::OutagePage;
using vel::bench::PacedNginx;
using vel::bench::PacedPages;
using vel::bench::Report;
using vel::bench::ReportEnd;
using vel::bench::ReportFiles;
using vel::bench::RunEnd;
using vel::bench::Setting;
using vel::bench::Socket;
using vel::bench::TarquelRun;

constexpr int kArrivedBeforeOutage = 300;

// 2000 paced pages; nginx is stopped once after[i] files have arrived, for `seconds`, each
// outage after the end of the one before.
void Outages(const std::string& name, const std::vector<int>& after, int seconds) {
    Guarded([&](Setting& s) {
        constexpr int kPages = 2000;
        PacedNginx nginx(s.folder / "nginx");
        TarquelRun run(s.folder, s.program, "run");
        std::size_t made = 0;
        double downSince = -1;
        const double cap = kPages / kPace + static_cast<double>(after.size()) * seconds + 240;
        const RunEnd end = run.Run(
            kPages, [&](int i) { return nginx.Url(i); }, cap,
            [&](double now) {
                if (downSince < 0 && made < after.size() &&
                    Arrived(run.SaveFolder()) >= after[made]) {
                    nginx.Stop();
                    downSince = now;
                } else if (downSince >= 0 && now - downSince >= seconds) {
                    nginx.Restart();
                    downSince = -1;
                    ++made;
                }
            });
        run.Describe(name, end,
                     std::to_string(made + (downSince >= 0)) + " of " +
                         std::to_string(after.size()) + " outages begun");
        ReportFiles(name, run, kPages);
        ReportEnd(name, end);
    });
}

// The requests of each URI in the access log of the launcher's format
// ("<protocol> <uri> <status> <bytes>").
std::map<std::string, int> RequestsByUri(const std::string& log) {
    std::map<std::string, int> requests;
    std::istringstream in(log);
    for (std::string protocol, uri, rest; in >> protocol >> uri && std::getline(in, rest);)
        ++requests[uri];
    return requests;
}

// `count` URLs, those that `isBad` names under /bad/, which nginx always answers with 503 at once,
// the others paced pages under /f/.
void BadUrls(const std::string& name, int count, const Among& isBad) {
    Guarded([&](Setting& s) {
        Nginx nginx(s.folder / "nginx",
                    PacedPages() + "\n    location /bad/ {\n      return 503;\n    }", kPaceZone,
                    true);
        TarquelRun run(s.folder, s.program, "run");
        const auto badPath = [](int i) { return "/bad/" + std::to_string(i) + ".html"; };
        const RunEnd end = run.Run(
            count, [&](int i) { return isBad(i) ? nginx.Url(badPath(i)) : nginx.Url(i); }, 400);
        const std::map<std::string, int> requests = RequestsByUri(nginx.AccessLog());
        int bad = 0, givenUp = 0, fewest = std::numeric_limits<int>::max(), most = 0;
        for (int i = 1; i <= count; ++i) {
            if (!isBad(i)) continue;
            ++bad;
            givenUp += run.LogLines("Given up after attempt", badPath(i)) > 0;
            const auto it = requests.find(badPath(i));
            const int n = it == requests.end() ? 0 : it->second;
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
        run.Describe(name, end, std::to_string(bad) + " bad URLs");
        ReportFiles(name, run, count - bad, [&](int i) { return !isBad(i); });
        ReportEnd(name, end);
        Report(name + "_given_up", givenUp, "urls");
        Report(name + "_bad_requests_min", bad > 0 ? fewest : 0, "requests");
        Report(name + "_bad_requests_max", most, "requests");
    });
}

const std::vector<std::string> kBadUrlFigures = {
    "lost", "errors", "seconds", "capped", "given_up", "bad_requests_min", "bad_requests_max"};

// 60 URLs of the benchmark's server, which refuses for 5 s and then comes up; its first 5 URLs
// send their head and then no byte.
void StallLateStart() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_stall_late_start";
        constexpr int kCount = 60, kStalled = 5;
        constexpr double kUpAfter = 5;
        BenchServer server(OutagePage(), kPace, [](int n) {
            return n <= kStalled ? BenchServer::Answer::StallAfterHead()
                                 : BenchServer::Answer::Page();
        });
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, 600,
            [&](double now) {
                if (now >= kUpAfter) server.Listen();
            });
        int stalledRequests = 0;
        for (int i = 1; i <= kStalled; ++i) stalledRequests += server.RequestsFor(i);
        run.Describe(name, end, std::to_string(stalledRequests) + " requests to the stalling URLs");
        ReportFiles(name, run, kCount - kStalled, [](int i) { return i > kStalled; });
        ReportEnd(name, end);
    });
}

// 300 URLs of the benchmark's server, every 30th from the 15th sending its head and then no byte.
void StalledAmong300() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_stall_10_of_300";
        constexpr int kCount = 300;
        const auto stalls = [](int n) { return n % 30 == 15; };
        BenchServer server(OutagePage(), kPace, [&](int n) {
            return stalls(n) ? BenchServer::Answer::StallAfterHead() : BenchServer::Answer::Page();
        });
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, 900);
        int stalledRequests = 0;
        for (int i = 1; i <= kCount; ++i) stalledRequests += stalls(i) ? server.RequestsFor(i) : 0;
        const auto good = [&](int i) { return !stalls(i); };
        run.Describe(name, end, std::to_string(stalledRequests) + " requests to the stalling URLs");
        ReportFiles(name, run, kCount - 10, good);
        Report(name + "_last_good", run.LastSaved(good), "s");
        ReportEnd(name, end);
    });
}

// 300 URLs of nginx limited to 5 requests a second without a burst, answering 429 beyond.
void RateLimit() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_rate_limit_5rps";
        constexpr int kCount = 300;
        Nginx nginx(s.folder / "nginx",
                    "location /f/ {\n      limit_req zone=strict;\n      limit_req_status 429;\n"
                    "      try_files /page.html =404;\n    }",
                    "limit_req_zone $binary_remote_addr zone=strict:1m rate=5r/s;", true);
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return nginx.Url(i); }, 600);
        int refusals = 0, requests = 0;
        std::istringstream log(nginx.AccessLog());
        for (std::string protocol, uri, status, rest;
             log >> protocol >> uri >> status && std::getline(log, rest);) {
            ++requests;
            refusals += status == "429";
        }
        run.Describe(name, end,
                     std::to_string(refusals) + " of " + std::to_string(requests) +
                         " requests answered 429");
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
        Report(name + "_refusals", refusals, "requests");
    });
}

// 600 paced pages; once 300 have arrived, nginx answers 503 with "Retry-After: 2" for 10 s. Its
// log of its own gives each request's arrival (the time of its log line less its time in nginx)
// and each answer's time.
void RetryAfter() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_retry_after_2s";
        constexpr int kCount = 600;
        constexpr double kRetryAfter = 2, kWindow = 10;
        const fs::path folder = s.folder / "nginx";
        Nginx nginx(folder,
                    "access_log times.log times;\n    " +
                        PacedPages("if (-f " + Nginx::Flag(folder).string() +
                                   ") {\n        add_header Retry-After 2 always;\n"
                                   "        return 503;\n      }"),
                    std::string(kPaceZone) + "\n  log_format times '$msec $request_time $status';",
                    true);
        TarquelRun run(s.folder, s.program, "run");
        double since = -1;
        const RunEnd end = run.Run(
            kCount, [&](int i) { return nginx.Url(i); }, 400,
            [&](double now) {
                if (since < 0 && Arrived(run.SaveFolder()) >= kArrivedBeforeOutage) {
                    nginx.SetFlag(true);
                    since = now;
                } else if (since >= 0 && now - since >= kWindow) {
                    nginx.SetFlag(false);
                    since = 1e9;
                }
            });
        std::vector<double> arrivals, busy;  // seconds of the requests, of the 503 answers
        std::istringstream log(nginx.ServerFile("times.log"));
        for (double at = 0, took = 0; log >> at >> took;) {
            int status = 0;
            log >> status;
            arrivals.push_back(at - took);
            if (status == 503) busy.push_back(at);
        }
        std::sort(arrivals.begin(), arrivals.end());
        std::sort(busy.begin(), busy.end());
        // The least time from a 503 answer to the next request, and the requests that came
        // within the Retry-After of the last 503 answer before them.
        double gap = -1;
        int early = 0;
        for (const double t : busy) {
            const auto next = std::upper_bound(arrivals.begin(), arrivals.end(), t);
            if (next != arrivals.end() && (gap < 0 || *next - t < gap)) gap = *next - t;
        }
        for (const double a : arrivals) {
            const auto after = std::lower_bound(busy.begin(), busy.end(), a);
            if (after != busy.begin() && a - *std::prev(after) < kRetryAfter) ++early;
        }
        run.Describe(name, end,
                     std::to_string(busy.size()) + " answers 503 of " +
                         std::to_string(arrivals.size()) + " requests");
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
        Report(name + "_min_gap", gap, "s");
        Report(name + "_early", early, "requests");
    });
}

// 200 and 2000 URLs of a host that never serves, `url(i)` as the host has them: the runs'
// seconds.
void NeverServes(Setting& s, const std::string& name, const std::function<std::string(int)>& url) {
    for (const int count : {200, 2000}) {
        const std::string figure = name + "_" + std::to_string(count);
        TarquelRun run(s.folder, s.program, "run" + std::to_string(count));
        const RunEnd end = run.Run(count, url, 450);
        run.Describe(figure, end);
        ReportEnd(figure, end);
    }
}

void Refused() {
    Guarded([](Setting& s) {
        const Socket refusing(false);
        NeverServes(s, "tarquel_refused", [&](int i) { return refusing.Url(i); });
    });
}

void Unresolvable() {
    Guarded([](Setting& s) {
        NeverServes(s, "tarquel_refused_unresolvable", [](int i) {
            return "http://tarquel-bench.invalid/f/" + std::to_string(i) + ".html";
        });
    });
}

void AlwaysBusy() {
    Guarded([](Setting& s) {
        Nginx nginx(s.folder / "nginx", "location /f/ {\n      return 503;\n    }", "");
        NeverServes(s, "tarquel_refused_always_503", [&](int i) { return nginx.Url(i); });
    });
}

void Silent() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_silent_200";
        const Socket silent(true);
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            200, [&](int i) { return silent.Url(i); }, 900);
        run.Describe(name, end);
        ReportEnd(name, end);
    });
}

// A list of one URL, whose port refuses for 20 s and then serves.
void OneUrl() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_one_url_down_20s";
        BenchServer server(OutagePage(), 0, [](int) { return BenchServer::Answer::Page(); });
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            1, [&](int i) { return server.Url(i); }, 300,
            [&](double now) {
                if (now >= 20) server.Listen();
            });
        run.Describe(name, end, std::to_string(server.RequestsFor(1)) + " requests served");
        ReportFiles(name, run, 1);
        ReportEnd(name, end);
    });
}

// A small tmpfs (2 MiB unless said otherwise, in mount's spelling of sizes) over a folder for the
// time of a case, taken away (lazily, should something still hold it) at its end. Mounted() is
// false when it could not be (the benchmark is not root).
class SmallTmpfs {
public:
    explicit SmallTmpfs(const fs::path& folder, const std::string& size = "2m") : folder_(folder) {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool Mounted() const { return mounted_; }
    // No room is left for another page.
    bool Full() const {
        struct statvfs v {};
        return ::statvfs(folder_.c_str(), &v) == 0 && v.f_bavail * v.f_frsize < 2048;
    }
    // The folder gets room for every page of the list.
    void Grow() {
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT, "size=64m") != 0)
            Fail("the tmpfs cannot be made larger");
    }
    // A file of the benchmark's takes every byte that is left. It lies in a folder of its own
    // ("filler/"), since the program empties its save folder of files before a run.
    void Fill() {
        fs::create_directories(Filler().parent_path());
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) Fail("the filler of the tmpfs cannot be made");
        const std::string block(65536, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        if (!Full()) Fail("the filler left room in the tmpfs");
    }
    // The filler is removed: the folder has room again.
    void Empty() {
        std::error_code ec;
        fs::remove(Filler(), ec);
    }

private:
    fs::path Filler() const { return folder_ / "filler" / "filler.bin"; }

    fs::path folder_;
    bool mounted_ = false;
};

// 2000 paced pages into a save folder of 2 MiB; with `freeAfter` >= 0 the folder is made large
// enough that many seconds after it first became full.
void FullFolder(const std::string& name, double freeAfter) {
    Guarded([&](Setting& s) {
        constexpr int kPages = 2000;
        PacedNginx nginx(s.folder / "nginx");
        TarquelRun run(s.folder, s.program, "run");
        SmallTmpfs tmpfs(run.SaveFolder());
        if (!tmpfs.Mounted()) {
            std::fprintf(stderr, "%s: a tmpfs of 2 MiB cannot be mounted (root only): skipped\n",
                         name.c_str());
            return;
        }
        const bool frees = freeAfter >= 0;
        double fullSince = -1, freedAt = -1;
        const RunEnd end = run.Run(
            kPages, [&](int i) { return nginx.Url(i); }, frees ? 600 : 450,
            [&](double now) {
                if (fullSince < 0 && tmpfs.Full()) {
                    fullSince = now;
                } else if (frees && freedAt < 0 && fullSince >= 0 && now - fullSince >= freeAfter) {
                    tmpfs.Grow();
                    freedAt = now;
                }
            });
        std::string note = fullSince < 0 ? "never full" : "full at " + Fixed(fullSince) + " s";
        if (freedAt >= 0) note += ", made larger at " + Fixed(freedAt) + " s";
        run.Describe(name, end, note);
        if (frees) ReportFiles(name, run, kPages);
        ReportEnd(name, end);
    });
}

void BusyWindow() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_503_window";
        const fs::path folder = s.folder / "nginx";
        Nginx nginx(folder,
                    PacedPages("if (-f " + Nginx::Flag(folder).string() + ") { return 503; }"),
                    kPaceZone);
        TarquelRun run(s.folder, s.program, "run");
        double busySince = -1;
        const RunEnd end = run.Run(
            2000, [&](int i) { return nginx.Url(i); }, 400,
            [&](double now) {
                if (busySince < 0 && Arrived(run.SaveFolder()) >= kArrivedBeforeOutage) {
                    nginx.SetFlag(true);
                    busySince = now;
                } else if (busySince >= 0 && now - busySince >= 3) {
                    nginx.SetFlag(false);
                    busySince = 1e9;
                }
            });
        run.Describe(name, end);
        ReportFiles(name, run, 2000);
        ReportEnd(name, end);
    });
}

void Interleaved() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_interleaved";
        PacedNginx nginx(s.folder / "nginx");
        const Socket refusing(false);
        TarquelRun run(s.folder, s.program, "run");
        const auto live = [](int i) { return i % 2 == 1; };
        const RunEnd end = run.Run(
            100, [&](int i) { return live(i) ? nginx.Url(i) : refusing.Url(i); }, 400);
        run.Describe(name, end);
        ReportFiles(name, run, 50, live);
        ReportEnd(name, end);
    });
}

// 300 pages of 100 KB, from five servers in turn, into a save folder of 64 KB that none fits.
void FullFolderFiveHosts() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_full_folder_64k_5hosts";
        constexpr int kHosts = 5, kCount = 300;
        constexpr std::size_t kSize = 100000;
        std::vector<std::unique_ptr<BenchServer>> hosts;
        for (int h = 0; h < kHosts; ++h) {
            hosts.push_back(std::make_unique<BenchServer>(
                OutagePage(), kPace, [](int) { return BenchServer::Answer{.size = kSize}; }));
            hosts.back()->Listen();
        }
        TarquelRun run(s.folder, s.program, "run");
        SmallTmpfs tmpfs(run.SaveFolder(), "64k");
        if (!tmpfs.Mounted()) {
            std::fprintf(stderr, "%s: a tmpfs of 64 KB cannot be mounted (root only): skipped\n",
                         name.c_str());
            return;
        }
        const RunEnd end = run.Run(
            kCount, [&](int i) { return hosts[(i - 1) % kHosts]->Url(i); }, 450);
        int served = 0;
        for (const auto& host : hosts) served += host->Answered(200);
        const int givenUp = run.GivenUp(), unnamed = run.Unnamed();
        run.Describe(name, end,
                     std::to_string(served) + " pages served, " + std::to_string(givenUp) +
                         " URLs given up, " + std::to_string(unnamed) +
                         " neither saved nor given up");
        ReportEnd(name, end);
        Report(name + "_given_up", givenUp, "urls");
        Report(name + "_unnamed", unnamed, "urls");
        Report(name + "_ended", !end.capped && end.exitCode >= 0 ? 1 : 0, "runs");
    });
}

// 150 URLs of a server at 30 answers a second that answers a seeded 50 % of the requests with 503
// and refuses connections from 4 s to 14 s of its time, for each of five seeds; with
// `fullUntil` > 0 the save folder, a tmpfs of 1 MiB, is full (a file fills it) from before the
// run's start until that second of the run.
void OutageAndShare(const std::string& name, double fullUntil) {
    Guarded([&](Setting& s) {
        constexpr int kCount = 150, kSeeds = 5;
        int givenUp = 0, lost = 0, errors = 0, capped = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            BenchServer::Conduct conduct =
                BenchServer::Conduct::Paced(kPace, {0.5, static_cast<std::uint32_t>(seed), 503});
            conduct.refusals = {{4, 14}};
            BenchServer server(OutagePage(), conduct,
                               [](int) { return BenchServer::Answer::Page(); });
            TarquelRun run(s.folder, s.program, "run" + std::to_string(seed));
            std::unique_ptr<SmallTmpfs> tmpfs;
            if (fullUntil > 0) {
                tmpfs = std::make_unique<SmallTmpfs>(run.SaveFolder(), "1m");
                if (!tmpfs->Mounted()) {
                    std::fprintf(stderr,
                                 "%s: a tmpfs of 1 MiB cannot be mounted (root only): skipped\n",
                                 name.c_str());
                    return;
                }
                tmpfs->Fill();
            }
            double emptiedAt = -1;
            server.Listen();
            const RunEnd end = run.Run(
                kCount, [&](int i) { return server.Url(i); }, 400,
                [&](double now) {
                    if (tmpfs && emptiedAt < 0 && now >= fullUntil) {
                        tmpfs->Empty();
                        emptiedAt = now;
                    }
                });
            const std::string k = std::to_string(seed);
            const int seedGivenUp = run.GivenUp();
            const int seedLost = kCount - run.Files().whole;
            run.Describe(
                name + " seed " + k, end,
                std::to_string(server.BusyAnswers()) + " answers 503" +
                    (emptiedAt >= 0 ? ", the folder emptied at " + Fixed(emptiedAt) + " s" : ""));
            Report(name + "_given_up_seed" + k, seedGivenUp, "urls");
            Report(name + "_lost_seed" + k, seedLost, "files");
            Report(name + "_seconds_seed" + k, end.seconds, "s");
            givenUp += seedGivenUp;
            lost += seedLost;
            errors += run.Files().others;
            capped += end.capped;
        }
        Report(name + "_given_up", givenUp, "urls");
        Report(name + "_lost", lost, "files");
        Report(name + "_errors", errors, "files");
        Report(name + "_capped", capped, "runs");
    });
}

std::vector<std::string> OutageAndShareFigures(const std::string& name) {
    std::vector<std::string> kinds = {"given_up", "lost", "errors", "capped"};
    for (int seed = 1; seed <= 5; ++seed)
        for (const char* kind : {"given_up_seed", "lost_seed", "seconds_seed"})
            kinds.push_back(kind + std::to_string(seed));
    return Figures({name}, kinds);
}

const vel::bench::Register kOutage5(
    "tarquel_outage_5s", [] { Outages("tarquel_outage_5s", {kArrivedBeforeOutage}, 5); },
    Figures({"tarquel_outage_5s"}, kFileFigures));
const vel::bench::Register kOutage30(
    "tarquel_outage_30s", [] { Outages("tarquel_outage_30s", {kArrivedBeforeOutage}, 30); },
    Figures({"tarquel_outage_30s"}, kFileFigures));
const vel::bench::Register kOutage60(
    "tarquel_outage_60s", [] { Outages("tarquel_outage_60s", {kArrivedBeforeOutage}, 60); },
    Figures({"tarquel_outage_60s"}, kFileFigures));
const vel::bench::Register kOutage90(
    "tarquel_outage_90s", [] { Outages("tarquel_outage_90s", {kArrivedBeforeOutage}, 90); },
    Figures({"tarquel_outage_90s"}, kFileFigures));
const vel::bench::Register kOutage2x30(
    "tarquel_outage_2x30s",
    [] {
        Outages("tarquel_outage_2x30s", {300, 800}, 30);
    },
    Figures({"tarquel_outage_2x30s"}, kFileFigures));
const vel::bench::Register kOutage3x45(
    "tarquel_outage_3x45s",
    [] {
        Outages("tarquel_outage_3x45s", {300, 800, 1300}, 45);
    },
    Figures({"tarquel_outage_3x45s"}, kFileFigures));
const vel::bench::Register kFlapping4(
    "tarquel_flapping_4down_4up", [] { Flapping("tarquel_flapping_4down_4up", 1000, 4, 4); },
    Figures({"tarquel_flapping_4down_4up"}, kFileFigures));
const vel::bench::Register kFlapping10(
    "tarquel_flapping_10down_2up", [] { Flapping("tarquel_flapping_10down_2up", 300, 10, 2); },
    Figures({"tarquel_flapping_10down_2up"}, kFileFigures));
const vel::bench::Register kBadHead(
    "tarquel_bad_urls_head",
    [] { BadUrls("tarquel_bad_urls_head", 105, [](int i) { return i <= 5; }); },
    Figures({"tarquel_bad_urls_head"}, kBadUrlFigures));
const vel::bench::Register kBadEvery20(
    "tarquel_bad_urls_every_20th",
    [] { BadUrls("tarquel_bad_urls_every_20th", 400, [](int i) { return i % 20 == 0; }); },
    Figures({"tarquel_bad_urls_every_20th"}, kBadUrlFigures));
const vel::bench::Register kStallLate("tarquel_stall_late_start", StallLateStart,
                                      Figures({"tarquel_stall_late_start"}, kFileFigures));
const vel::bench::Register kStall10("tarquel_stall_10_of_300", StalledAmong300,
                                    Figures({"tarquel_stall_10_of_300"},
                                            {"lost", "errors", "last_good", "seconds", "capped"}));
const vel::bench::Register kRateLimit("tarquel_rate_limit_5rps", RateLimit,
                                      Figures({"tarquel_rate_limit_5rps"},
                                              {"lost", "errors", "seconds", "capped", "refusals"}));
const vel::bench::Register kRetryAfter("tarquel_retry_after_2s", RetryAfter,
                                       Figures({"tarquel_retry_after_2s"},
                                               {"lost", "errors", "seconds", "capped", "min_gap",
                                                "early"}));
const vel::bench::Register kRefused("tarquel_refused", Refused,
                                    Figures({"tarquel_refused_200", "tarquel_refused_2000"},
                                            kTimeFigures));
const vel::bench::Register kUnresolvable("tarquel_refused_unresolvable", Unresolvable,
                                         Figures({"tarquel_refused_unresolvable_200",
                                                  "tarquel_refused_unresolvable_2000"},
                                                 kTimeFigures));
const vel::bench::Register kAlwaysBusy(
    "tarquel_refused_always_503", AlwaysBusy,
    Figures({"tarquel_refused_always_503_200", "tarquel_refused_always_503_2000"}, kTimeFigures));
const vel::bench::Register kSilent("tarquel_silent", Silent,
                                   Figures({"tarquel_silent_200"}, kTimeFigures));
const vel::bench::Register kOneUrl("tarquel_one_url_down_20s", OneUrl,
                                   Figures({"tarquel_one_url_down_20s"}, kFileFigures));
const vel::bench::Register kFullFolder(
    "tarquel_full_folder", [] { FullFolder("tarquel_full_folder", -1); },
    Figures({"tarquel_full_folder"}, kTimeFigures));
const vel::bench::Register kFullFolderFreed(
    "tarquel_full_folder_freed", [] { FullFolder("tarquel_full_folder_freed", 40); },
    Figures({"tarquel_full_folder_freed"}, kFileFigures));
const vel::bench::Register kBusy("tarquel_503_window", BusyWindow,
                                 Figures({"tarquel_503_window"}, kFileFigures));
const vel::bench::Register kInterleaved("tarquel_interleaved", Interleaved,
                                        Figures({"tarquel_interleaved"}, kFileFigures));

const vel::bench::Register kFullFolderFiveHosts("tarquel_full_folder_64k_5hosts",
                                                FullFolderFiveHosts,
                                                Figures({"tarquel_full_folder_64k_5hosts"},
                                                        {"seconds", "capped", "given_up", "unnamed",
                                                         "ended"}));
const vel::bench::Register kOutageShare(
    "tarquel_outage_10s_random_503_seeds",
    [] { OutageAndShare("tarquel_outage_10s_random_503_seeds", -1); },
    OutageAndShareFigures("tarquel_outage_10s_random_503_seeds"));
const vel::bench::Register kOutageShareFull(
    "tarquel_outage_10s_random_503_full_25s_seeds",
    [] { OutageAndShare("tarquel_outage_10s_random_503_full_25s_seeds", 25); },
    OutageAndShareFigures("tarquel_outage_10s_random_503_full_25s_seeds"));

}  // namespace
