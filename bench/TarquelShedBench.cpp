// What servers that shed load by refusing, fail at random or go into maintenance cost a daily
// download: the program Tarquel runs unattended beside the benchmark (TarquelRun) against the
// benchmark's own server (BenchServer) on loopback, serving pages of 2 KB, with the figures of the
// outage cases (_lost the good files not saved, _errors the files that hold something else than
// the page, _seconds the run's seconds, _capped 1 when the run was killed at its generous cap) and
// some of their own. A rate limit here refuses at once what comes sooner than its interval after
// the last request it let through, as nginx's limit_req without a burst. The aims are in square
// brackets; a figure never fails the benchmark. Each run's log counts go to stderr. The cases:
//   tarquel_rate_limit_random_503_5rps
//                             300 URLs of a server limited to 5 requests a second, answering 429
//                             beyond, a seeded 20 % of the requests it lets through answered 503
//                             (a limiter in front of one bad backend): _refusals the 429 answers,
//                             _busy the 503 answers, _ideal the seconds at the rate less the share
//                             (75) [every file, within 120 s];
//   tarquel_rate_limit_random_502_2rps
//                             100 URLs, 2 requests a second, 10 % of those let through answered
//                             502: the same figures (_ideal 55.6 s), and _ratio_to_ideal;
//   tarquel_rate_limit_45min_2rps
//                             6000 URLs of a server limited to 2 requests a second, answering 429
//                             beyond, the run ended at 45 minutes: _refused_min_<m> the 429
//                             answers of minute m of the server's time, _refused_first_10min and
//                             _refused_last_10min their averages a minute over the first and the
//                             last ten minutes, _served_first_10min and _served_last_10min those
//                             of the pages [refusals flat, no rise late in the run];
//   tarquel_retry_after_maintenance_48s
//                             14 URLs of a server paced at 2 answers a second that answers 503
//                             with "Retry-After: 2" from 1 s to 49 s of its time: _saved, _busy
//                             the 503 answers [14 saved, within 60 s];
//   tarquel_random_500_10pct  300 URLs of a server at 30 answers a second that answers a seeded
//                             10 % of the requests with 500: _whole the files that hold the page,
//                             _errors the 500 pages saved [300 whole, 0 errors].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "BenchServer.h"
#include "TarquelCases.h"
#include "TarquelRun.h"

namespace {

using vel::bench::BenchServer;
using vel::bench::Figures;
using vel::bench::Fixed;
using vel::bench::Guarded;
using vel::bench::kPace;
using vel::bench::OutagePage;
using vel::bench::Report;
using vel::bench::ReportEnd;
using vel::bench::ReportFiles;
using vel::bench::RunEnd;
using vel::bench::Setting;
using vel::bench::TarquelRun;

using Answer = BenchServer::Answer;
using Conduct = BenchServer::Conduct;

// The draws of the servers' random shares.
constexpr std::uint32_t kSeed = 20240613;

Answer Page(int) {
    return Answer::Page();
}

// `count` URLs of a server limited to `rate` requests a second (429 beyond), a `share` of the
// requests it lets through answered `status`.
void LimitAndShare(const std::string& name, int count, double rate, double share, int status) {
    Guarded([&](Setting& s) {
        Conduct conduct;
        conduct.limit = rate;
        conduct.busy = {share, kSeed, status};
        BenchServer server(OutagePage(), conduct, Page);
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            count, [&](int i) { return server.Url(i); }, 600);
        const int refusals = server.Answered(429), busy = server.Answered(status);
        const double ideal = count / (rate * (1 - share));
        run.Describe(name, end,
                     std::to_string(refusals) + " answers 429, " + std::to_string(busy) +
                         " answers " + std::to_string(status) + ", ideal " + Fixed(ideal) + " s");
        ReportFiles(name, run, count);
        ReportEnd(name, end);
        Report(name + "_refusals", refusals, "requests");
        Report(name + "_busy", busy, "requests");
        Report(name + "_ideal", ideal, "s");
        Report(name + "_ratio_to_ideal", end.seconds / ideal, "ratio");
    });
}

const std::vector<std::string> kLimitFigures = {"lost",     "errors", "seconds", "capped",
                                                "refusals", "busy",   "ideal",   "ratio_to_ideal"};

constexpr int kLongMinutes = 45;

// 6000 URLs of a server limited to 2 requests a second, answering 429 beyond, for 45 minutes.
void LongLimit() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_rate_limit_45min_2rps";
        constexpr int kCount = 6000;
        Conduct conduct;
        conduct.limit = 2;
        BenchServer server(OutagePage(), conduct, Page);
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, kLongMinutes * 60);
        std::vector<int> refused, served;
        for (int m = 0; m < kLongMinutes; ++m) {
            refused.push_back(server.Answered(429, m * 60, (m + 1) * 60));
            served.push_back(server.Answered(200, m * 60, (m + 1) * 60));
        }
        std::string perMinute;
        for (int m = 0; m < kLongMinutes; ++m)
            perMinute.append(" ")
                .append(std::to_string(refused[m]))
                .append("/")
                .append(std::to_string(served[m]));
        run.Describe(name, end, "429/200 answers each minute:" + perMinute);
        const auto average = [](const std::vector<int>& v, int from) {
            double sum = 0;
            for (int m = from; m < from + 10; ++m) sum += v[m];
            return sum / 10;
        };
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
        for (int m = 0; m < kLongMinutes; ++m)
            Report(name + "_refused_min_" + std::to_string(m + 1), refused[m], "requests");
        Report(name + "_refused_first_10min", average(refused, 0), "requests/min");
        Report(name + "_refused_last_10min", average(refused, kLongMinutes - 10), "requests/min");
        Report(name + "_served_first_10min", average(served, 0), "files/min");
        Report(name + "_served_last_10min", average(served, kLongMinutes - 10), "files/min");
    });
}

std::vector<std::string> LongLimitFigures() {
    std::vector<std::string> kinds = {"lost",
                                      "errors",
                                      "seconds",
                                      "capped",
                                      "refused_first_10min",
                                      "refused_last_10min",
                                      "served_first_10min",
                                      "served_last_10min"};
    for (int m = 1; m <= kLongMinutes; ++m) kinds.push_back("refused_min_" + std::to_string(m));
    return Figures({"tarquel_rate_limit_45min_2rps"}, kinds);
}

// 14 URLs of a server paced at 2 answers a second, which answers 503 with "Retry-After: 2" from
// 1 s to 49 s of its time.
void Maintenance() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_retry_after_maintenance_48s";
        constexpr int kCount = 14;
        Conduct conduct;
        conduct.pace = 2;
        conduct.spells = {{{1, 49}, 503, 2}};
        BenchServer server(OutagePage(), conduct, Page);
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, 300);
        const int busy = server.Answered(503);
        run.Describe(name, end,
                     std::to_string(busy) + " answers 503, " +
                         std::to_string(server.Answered(200, 0, 1)) + " files served before 1 s");
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
        Report(name + "_saved", run.Files().whole, "files");
        Report(name + "_busy", busy, "requests");
    });
}

void Random500() {
    Guarded([&](Setting& s) {
        const std::string name = "tarquel_random_500_10pct";
        constexpr int kCount = 300;
        BenchServer server(OutagePage(), Conduct::Paced(kPace, {0.1, kSeed, 500}), Page);
        server.Listen();
        TarquelRun run(s.folder, s.program, "run");
        const RunEnd end = run.Run(
            kCount, [&](int i) { return server.Url(i); }, 300);
        run.Describe(name, end, std::to_string(server.Answered(500)) + " answers 500");
        ReportFiles(name, run, kCount);
        ReportEnd(name, end);
        Report(name + "_whole", run.Files().whole, "files");
    });
}

const vel::bench::Register kLimit503(
    "tarquel_rate_limit_random_503_5rps",
    [] { LimitAndShare("tarquel_rate_limit_random_503_5rps", 300, 5, 0.2, 503); },
    Figures({"tarquel_rate_limit_random_503_5rps"}, kLimitFigures));
const vel::bench::Register kLimit502(
    "tarquel_rate_limit_random_502_2rps",
    [] { LimitAndShare("tarquel_rate_limit_random_502_2rps", 100, 2, 0.1, 502); },
    Figures({"tarquel_rate_limit_random_502_2rps"}, kLimitFigures));
const vel::bench::Register kLongLimit("tarquel_rate_limit_45min_2rps", LongLimit,
                                      LongLimitFigures());
const vel::bench::Register kMaintenance("tarquel_retry_after_maintenance_48s", Maintenance,
                                        Figures({"tarquel_retry_after_maintenance_48s"},
                                                {"lost", "errors", "seconds", "capped", "saved",
                                                 "busy"}));
const vel::bench::Register kRandom500("tarquel_random_500_10pct", Random500,
                                      Figures({"tarquel_random_500_10pct"},
                                              {"lost", "errors", "seconds", "capped", "whole"}));

}  // namespace
