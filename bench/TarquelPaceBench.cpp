// What servers that are busy at random, silent, slow to answer, slow to send or flapping fast cost
// a daily download, and how long a transfer that trickles is kept: the program Tarquel runs
// unattended beside the benchmark (TarquelRun) against the benchmark's own server (BenchServer)
// or nginx on loopback, both serving pages of 2 KB at 30 requests a second unless said otherwise,
// as the outage cases run it, with the same figures (_lost the good files not saved, _errors the
// files that hold something else, _seconds the run's seconds, _capped 1 when the run was killed at
// its generous cap) and some of their own. KB and MB are of 1000 bytes. The aims are in square
// brackets; a figure never fails the benchmark. Each run's log counts go to stderr. The cases:
//   tarquel_random_503_20pct  200 URLs of a server without a pace that answers a seeded 20 % of
//                             the requests with 503 and the others with the page at once; the
//                             same list through curl --parallel --parallel-max 5 --retry 5
//                             --retry-all-errors from a server of the same draws: _curl_seconds,
//                             _curl_lost [every file, within 30 s];
//   tarquel_random_503_10pct  400 URLs, 10 % answered 503; _ratio_to_curl Tarquel's seconds over
//                             curl's [every file, within 2x curl's time];
//   tarquel_silent_1_then_healthy
//                             2 URLs of a host that takes connections and never answers, then
//                             300 paced pages of nginx: _healthy_last the seconds from the start to
//                             the last healthy file written, _healthy_lost [the last healthy file
//                             within 15 s]; the run goes on while the silent URLs are retried;
//   tarquel_silent_3_then_healthy
//                             three such hosts of 2 URLs each, then the same 300 pages [the last
//                             healthy file within 20 s];
//   tarquel_silent_closing_100_hosts
//                             100 hosts that take each request and close its connection 5 s
//                             later with no answer, 5 URLs each, spread evenly among 300 paced
//                             pages of a healthy server (10 s alone): _healthy_last,
//                             _healthy_lost, _given_up the URLs that the log gives up, _unnamed
//                             those neither saved nor given up [the last healthy file within
//                             20 s, the run within 300 s, 0 unnamed];
//   tarquel_slow_answer_5s    100 URLs of a server that waits 5 s before each head [every file
//                             within 130 s; five at a time take 100 s];
//   tarquel_slow_body_3mb     one URL of 3 MB sent at 40 KB/s: _whole 1 when the file is the body
//                             byte for byte [whole; the body takes 75 s];
//   tarquel_slow_body_3x30mb  three URLs of 30 MB sent at 300 KB/s each, then 20 pages [every file
//                             whole; the bodies take 100 s];
//   tarquel_drip              one URL whose server sends the head and then one byte every 15 s:
//                             _fail_seconds from the start to the log's first failed attempt, -1
//                             for none before the run's cap of 120 s [within 75 s];
//   tarquel_flapping_1down_1up_800, _2000
//                             800 and 2000 paced pages of nginx, up for 1 s from the first file,
//                             then down for 1 s, and so on; the 2000 capped at 1800 s, not 600,
//                             so that their _lost is what the run gave up, not what the cap cut
//                             [0 lost; the 800 within 300 s].
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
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
using vel::bench::BenchServer;
using vel::bench::CurlConfigEntry;
using vel::bench::CurlParallelArguments;
using vel::bench::CurlProgram;
using vel::bench::Figures;
using vel::bench::Finished;
using vel::bench::Flapping;
using vel::bench::Guarded;
using vel::bench::kFileFigures;
using vel::bench::kPace;
using vel::bench::OutagePage;
using vel::bench::PacedNginx;
using vel::bench::ReadText;
using vel::bench::Report;
using vel::bench::ReportEnd;
using vel::bench::ReportFiles;
using vel::bench::RunEnd;
using vel::bench::RunToEnd;
using vel::bench::Saved;
using vel::bench::Setting;
using vel::bench::Socket;
using vel::bench::TarquelRun;
using vel::bench::UnattendedEnvironment;
using vel::bench::WriteText;

using Answer = BenchServer::Answer;

// The draws of the busy servers: Tarquel's server and curl's draw the same sequence, each in the
// order its requests arrive.
constexpr std::uint32_t kSeed = 20240613;

// `count` URLs of a server without a pace that answers the `share` of the requests with 503:
// Tarquel's run, then curl with its retries over the same list from a server of the same draws.
void RandomBusy(const std::string& name, int count, double share, bool ratio) {
    Guarded([&](Setting& s) {
        const BenchServer::Busy busy{share, kSeed};
        const auto page = [](int) { return Answer::Page(); };
        BenchServer forTarquel(OutagePage(), 0, page, busy);
        forTarquel.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            count, [&](int i) { return forTarquel.Url(i); }, 600);
        run.Describe(name, end, std::to_string(forTarquel.BusyAnswers()) + " answers 503");

        BenchServer forCurl(OutagePage(), 0, page, busy);
        forCurl.Listen();
        const fs::path saved = s.folder / "curl";
        fs::create_directories(saved);
        std::string config;
        for (int i = 1; i <= count; ++i)
            config += CurlConfigEntry(forCurl.Url(i), saved / (std::to_string(i) + ".html"));
        WriteText(s.folder / "curl.config", config);
        const Finished curl = RunToEnd(
            CurlProgram(),
            CurlParallelArguments(s.folder / "curl.config", {"--retry", "5", "--retry-all-errors"}),
            UnattendedEnvironment());
        int whole = 0;
        for (int i = 1; i <= count; ++i)
            whole += ReadText(saved / (std::to_string(i) + ".html")) == OutagePage();
        std::fprintf(stderr, "%s: curl %.1f s, status %d, %d of %d files whole; %d answers 503\n",
                     name.c_str(), curl.seconds, curl.exitCode, whole, count,
                     forCurl.BusyAnswers());

        ReportFiles(name, run, count);
        ReportEnd(name, end);
        Report(name + "_curl_seconds", curl.seconds, "s");
        Report(name + "_curl_lost", count - whole, "files");
        if (ratio) Report(name + "_ratio_to_curl", end.seconds / curl.seconds, "ratio");
    });
}

// `hosts` hosts that take connections and never answer, 2 URLs each at the head of the list,
// then 300 paced pages of nginx.
void SilentThenHealthy(const std::string& name, int hosts, double cap) {
    Guarded([&](Setting& s) {
        constexpr int kPerHost = 2, kHealthy = 300;
        std::vector<std::unique_ptr<Socket>> silent;
        for (int h = 0; h < hosts; ++h) silent.push_back(std::make_unique<Socket>(true));
        PacedNginx nginx(s.folder / "nginx");
        const int first = hosts * kPerHost;
        const Among healthy = [&](int i) { return i > first; };
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            first + kHealthy,
            [&](int i) { return healthy(i) ? nginx.Url(i) : silent[(i - 1) / kPerHost]->Url(i); },
            cap);
        run.Describe(name, end);
        Report(name + "_healthy_last", run.LastSaved(healthy), "s");
        Report(name + "_healthy_lost", kHealthy - run.Files(healthy).whole, "files");
        ReportEnd(name, end);
    });
}

// 100 hosts that close each request's connection 5 s after it came, with no answer, 5 URLs each,
// spread evenly among the 300 paced pages of a healthy host; the closing hosts' URLs go to them
// in turn, so that their first 100 reach 100 hosts.
void ClosingHosts() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_silent_closing_100_hosts";
        constexpr int kHosts = 100, kPerHost = 5, kHealthy = 300;
        constexpr int kCount = kHosts * kPerHost + kHealthy;
        std::vector<std::unique_ptr<BenchServer>> closing;
        for (int h = 0; h < kHosts; ++h) {
            closing.push_back(std::make_unique<BenchServer>(
                OutagePage(), 0, [](int) { return Answer::CloseAfter(5); }));
            closing.back()->Listen();
        }
        BenchServer healthyHost(OutagePage(), kPace, [](int) { return Answer::Page(); });
        healthyHost.Listen();
        // The healthy URLs among the first i of the list.
        const auto healthyUpTo = [](int i) { return i * kHealthy / kCount; };
        const Among healthy = [&](int i) { return healthyUpTo(i) > healthyUpTo(i - 1); };
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount,
            [&](int i) {
                const int closingBefore = i - 1 - healthyUpTo(i - 1);
                return healthy(i) ? healthyHost.Url(i) : closing[closingBefore % kHosts]->Url(i);
            },
            600);
        int closed = 0;
        for (const auto& host : closing) closed += host->Answered(BenchServer::kNoAnswer);
        const int unnamed = run.Unnamed();
        run.Describe(name, end,
                     std::to_string(closed) + " connections closed with no answer, " +
                         std::to_string(unnamed) + " URLs neither saved nor given up");
        Report(name + "_healthy_last", run.LastSaved(healthy), "s");
        Report(name + "_healthy_lost", kHealthy - run.Files(healthy).whole, "files");
        Report(name + "_given_up", run.GivenUp(), "urls");
        Report(name + "_unnamed", unnamed, "urls");
        ReportEnd(name, end);
    });
}

void SlowAnswer() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_slow_answer_5s";
        constexpr int kCount = 100;
        BenchServer server(OutagePage(), kPace, [](int) { return Answer{.delay = 5}; });
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, 600);
        int requests = 0;
        for (int i = 1; i <= kCount; ++i) requests += server.RequestsFor(i);
        run.Describe(name, end, std::to_string(requests) + " requests");
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
    });
}

// `big` URLs of bodies of `size` bytes sent at `rate` bytes a second, then `small` pages.
void SlowBodies(const std::string& name, int big, std::size_t size, double rate, int small) {
    Guarded([&](Setting& s) {
        const int count = big + small;
        BenchServer server(OutagePage(), kPace, [&](int n) {
            return n <= big ? Answer{.size = size, .rate = rate} : Answer::Page();
        });
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            count, [&](int i) { return server.Url(i); }, 600);
        const std::string body = BenchServer::Body(size);
        const auto bodyOf = [&](int n) -> const std::string& {
            return n <= big ? body : OutagePage();
        };
        const Saved bigFiles = run.Files([&](int n) { return n <= big; }, bodyOf);
        const Saved all = run.Files(nullptr, bodyOf);
        int bigRequests = 0;
        for (int i = 1; i <= big; ++i) bigRequests += server.RequestsFor(i);
        run.Describe(name, end,
                     std::to_string(bigFiles.whole) + " of " + std::to_string(big) +
                         " large files whole, " + std::to_string(bigFiles.others) + " cut, " +
                         std::to_string(bigRequests) + " requests for them");
        Report(name + "_lost", count - all.whole, "files");
        Report(name + "_errors", all.others, "files");
        if (big == 1 && small == 0) Report(name + "_whole", all.whole, "files");
        ReportEnd(name, end);
    });
}

void Drip() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_drip";
        BenchServer server(OutagePage(), kPace, [](int) { return Answer::Drip(15); });
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        double failedAt = -1;
        const RunEnd end = run.Run(
            1, [&](int i) { return server.Url(i); }, 120,
            [&](double now) {
                if (failedAt < 0 && run.LogLines("Failed attempt") > 0) failedAt = now;
            });
        run.Describe(name, end, std::to_string(server.RequestsFor(1)) + " requests");
        Report(name + "_fail_seconds", failedAt, "s");
    });
}

const std::vector<std::string> kBusyFigures = {"lost",   "errors",       "seconds",
                                               "capped", "curl_seconds", "curl_lost"};
const std::vector<std::string> kHealthyFigures = {"healthy_last", "healthy_lost", "seconds",
                                                  "capped"};

const vel::bench::Register kRandom20(
    "tarquel_random_503_20pct", [] { RandomBusy("tarquel_random_503_20pct", 200, 0.2, false); },
    Figures({"tarquel_random_503_20pct"}, kBusyFigures));
const vel::bench::Register kRandom10(
    "tarquel_random_503_10pct", [] { RandomBusy("tarquel_random_503_10pct", 400, 0.1, true); },
    [] {
        std::vector<std::string> names = Figures({"tarquel_random_503_10pct"}, kBusyFigures);
        names.push_back("tarquel_random_503_10pct_ratio_to_curl");
        return names;
    }());
const vel::bench::Register kSilent1(
    "tarquel_silent_1_then_healthy",
    [] { SilentThenHealthy("tarquel_silent_1_then_healthy", 1, 600); },
    Figures({"tarquel_silent_1_then_healthy"}, kHealthyFigures));
const vel::bench::Register kSilent3(
    "tarquel_silent_3_then_healthy",
    [] { SilentThenHealthy("tarquel_silent_3_then_healthy", 3, 900); },
    Figures({"tarquel_silent_3_then_healthy"}, kHealthyFigures));
const vel::bench::Register kClosing("tarquel_silent_closing_100_hosts", ClosingHosts,
                                    Figures({"tarquel_silent_closing_100_hosts"},
                                            {"healthy_last", "healthy_lost", "given_up", "unnamed",
                                             "seconds", "capped"}));
const vel::bench::Register kSlowAnswer("tarquel_slow_answer_5s", SlowAnswer,
                                       Figures({"tarquel_slow_answer_5s"}, kFileFigures));
const vel::bench::Register kSlowBody(
    "tarquel_slow_body_3mb", [] { SlowBodies("tarquel_slow_body_3mb", 1, 3000000, 40000, 0); },
    Figures({"tarquel_slow_body_3mb"}, {"lost", "errors", "whole", "seconds", "capped"}));
const vel::bench::Register kSlowBodies(
    "tarquel_slow_body_3x30mb",
    [] { SlowBodies("tarquel_slow_body_3x30mb", 3, 30000000, 300000, 20); },
    Figures({"tarquel_slow_body_3x30mb"}, kFileFigures));
const vel::bench::Register kDrip("tarquel_drip", Drip, {"tarquel_drip_fail_seconds"});
const vel::bench::Register kFlapping800(
    "tarquel_flapping_1down_1up_800", [] { Flapping("tarquel_flapping_1down_1up_800", 800, 1, 1); },
    Figures({"tarquel_flapping_1down_1up_800"}, kFileFigures));
const vel::bench::Register kFlapping2000(
    "tarquel_flapping_1down_1up_2000",
    [] { Flapping("tarquel_flapping_1down_1up_2000", 2000, 1, 1, 1800); },
    Figures({"tarquel_flapping_1down_1up_2000"}, kFileFigures));

}  // namespace
