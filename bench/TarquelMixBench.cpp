// Seeded random mixes of host trouble on real loopback servers, the mirror on sockets of the
// schedule's simulated sweep: each mix is two to six of the benchmark's servers (BenchServer),
// each with a behaviour drawn from the server's repertoire (a seeded share of 503, 502 or 500, a
// rate limit answering 429 or 503, a window of refused connections, flapping, no answer ever, slow
// heads, stalls after the head for some URLs, 503 with Retry-After for a window, a dead port, no
// answer for a window), a healthy server among them in half of the mixes, and a seeded list of
// their URLs, interleaved or host after host. Tarquel runs the list unattended (TarquelRun), and
// curl --parallel --parallel-max 5 --retry 5 --retry-all-errors runs the same list at the same
// time against servers of its own with the same behaviours and draws, each of its transfers
// bounded at 60 s (--max-time 60, as Tarquel bounds its wait for an answer; without it a host that
// never answers or stalls would hold curl for ever). Each run is ended at the mix's bound (a
// generous time from the hosts' URLs, paces and troubles).
// Printed for each mix k (its seed): tarquel_mix_<k>_lost the files lost that should not be (URLs
// of hosts whose trouble lasts under 2 minutes, stalling URLs apart) [0], _errors the files that
// hold something else than the page (an error page) [0], _capped 1 when the run
// went past its bound [0], _seconds, _bound, _curl_seconds, _curl_lost (the same files, by curl)
// and _curl_capped; and over the mixes tarquel_mix_lost, tarquel_mix_capped, tarquel_mix_seconds
// and tarquel_mix_curl_seconds. The hosts of each mix and each run's log counts go to stderr.
// Eight mixes, seeds 1 to 8, unless VELLICOR_BENCH_MIXES names another count and
// VELLICOR_BENCH_MIX_SEED another first seed (the figures of seeds past 8 are printed with a
// note that no benchmark declares them).
#include <QProcess>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Bench.h"
#include "BenchFiles.h"
#include "BenchServer.h"
#include "NumberText.h"
#include "TarquelCases.h"
#include "TarquelRun.h"

namespace {

namespace fs = std::filesystem;
using vel::bench::BenchServer;
using vel::bench::CurlConfigEntry;
using vel::bench::CurlParallelArguments;
using vel::bench::CurlProgram;
using vel::bench::EndProcess;
using vel::bench::EndWithParent;
using vel::bench::Figures;
using vel::bench::Fixed;
using vel::bench::Guarded;
using vel::bench::OutagePage;
using vel::bench::ReadText;
using vel::bench::Report;
using vel::bench::RunEnd;
using vel::bench::Setting;
using vel::bench::TarquelRun;
using vel::bench::UnattendedEnvironment;
using vel::bench::WriteText;

using Answer = BenchServer::Answer;
using Conduct = BenchServer::Conduct;

constexpr int kDefaultMixes = 8;
// A host whose trouble lasts this long or longer may be given up.
constexpr double kGiveUpSeconds = 120;

// A host of a mix: how its server behaves, and what the run owes it.
struct Host {
    std::string trouble;  // its behaviour in words
    Conduct conduct;
    BenchServer::Plan plan = [](int) { return Answer::Page(); };
    int urls = 0;
    // Its trouble lasts under kGiveUpSeconds: every URL that `serves` names must be saved.
    bool owed = true;
    std::function<bool(int n)> serves = [](int) { return true; };
    double troubleEnd = 0;  // the second of the server's time at which its trouble ends
    double perSecond = 30;  // its URLs a second, trouble apart
    int stallEvery = 0;     // > 0: its k-th URL (from 1) stalls after the head where this divides k
};

// A mix: its hosts and its list, URL n (1..) of host hostOf[n - 1].
struct Mix {
    std::vector<Host> hosts;
    std::vector<int> hostOf;
    bool interleaved = false;
    double bound = 0;  // seconds
};

// The mix of the seed, drawn as the simulated sweep draws its hosts.
Mix Draw(std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    Mix mix;
    const int count = uniform(2, 6);
    const bool healthy = uniform(0, 1) == 1;
    if (healthy) {
        Host h;
        h.trouble = "healthy";
        h.perSecond = uniform(10, 60);
        h.conduct.pace = h.perSecond;
        h.urls = uniform(10, 60);
        mix.hosts.push_back(h);
    }
    while (static_cast<int>(mix.hosts.size()) < count) {
        Host h;
        h.urls = uniform(5, 40);
        h.perSecond = uniform(5, 60);
        h.conduct.pace = h.perSecond;
        const double from = uniform(0, 30);
        const double to = from + uniform(1, 90);
        const std::string window = " from " + Fixed(from) + " s to " + Fixed(to) + " s";
        switch (uniform(0, 9)) {
            case 0: {
                const int percent = uniform(5, 50);
                const int status = std::array<int, 3>{503, 502, 500}[uniform(0, 2)];
                h.conduct.busy = {percent / 100.0, seed, status};
                h.trouble = std::to_string(percent) + " % answered " + std::to_string(status);
                h.perSecond *= 1 - percent / 100.0;
                break;
            }
            case 1: {
                h.conduct.pace = 0;
                h.conduct.limit = uniform(1, 20);
                h.conduct.limitStatus = uniform(0, 1) ? 429 : 503;
                h.perSecond = h.conduct.limit;
                h.trouble = "limited to " + Fixed(h.conduct.limit) + " requests a second (" +
                            std::to_string(h.conduct.limitStatus) + " beyond)";
                break;
            }
            case 2:
                h.conduct.refusals = {{from, to}};
                h.troubleEnd = to;
                h.trouble = "refuses connections" + window;
                break;
            case 3: {
                const double down = uniform(1, 10), up = uniform(1, 10);
                h.conduct.refusals = BenchServer::Flapping(0, down, up, to);
                h.troubleEnd = to;
                h.trouble = "flaps (down " + Fixed(down) + " s, up " + Fixed(up) + " s) to " +
                            Fixed(to) + " s";
                break;
            }
            case 4:
                h.plan = [](int) { return Answer::Silent(); };
                h.owed = false;
                h.trouble = "never answers";
                break;
            case 5: {
                const double delay = uniform(1, 9);
                h.conduct.pace = 0;
                h.plan = [delay](int) { return Answer{.delay = delay}; };
                h.perSecond = 5 / delay;
                h.trouble = "answers after " + Fixed(delay) + " s";
                break;
            }
            case 6:
                h.stallEvery = uniform(2, 6);
                h.trouble = "stalls after the head of one URL of its own in " +
                            std::to_string(h.stallEvery);
                break;
            case 7: {
                const int retryAfter = uniform(0, 1) ? 2 : 5;
                h.conduct.spells = {{{from, to}, 503, retryAfter}};
                h.troubleEnd = to;
                h.trouble = "503 with Retry-After: " + std::to_string(retryAfter) + window;
                break;
            }
            case 8:
                h.conduct.refusals = {{0, 1e9}};
                h.owed = false;
                h.trouble = "refuses every connection";
                break;
            default:
                h.conduct.spells = {{{from, to}, BenchServer::kNoAnswer, -1}};
                h.troubleEnd = to;
                h.trouble = "never answers a request that comes" + window;
                break;
        }
        mix.hosts.push_back(h);
    }
    mix.interleaved = healthy || uniform(0, 1) == 1;
    if (mix.interleaved) {
        std::vector<int> left;
        for (const Host& h : mix.hosts) left.push_back(h.urls);
        for (bool any = true; any;) {
            any = false;
            for (std::size_t h = 0; h < left.size(); ++h)
                if (left[h] > 0) {
                    --left[h];
                    mix.hostOf.push_back(static_cast<int>(h));
                    any = true;
                }
        }
    } else {
        for (std::size_t h = 0; h < mix.hosts.size(); ++h)
            mix.hostOf.insert(mix.hostOf.end(), mix.hosts[h].urls, static_cast<int>(h));
    }
    // The stalling URLs, by their place among their host's.
    const auto place = std::make_shared<std::vector<int>>();
    std::vector<int> seen(mix.hosts.size(), 0);
    for (const int h : mix.hostOf) place->push_back(++seen[h]);
    for (Host& h : mix.hosts) {
        if (h.stallEvery == 0) continue;
        const auto stalls = [place, m = h.stallEvery](int n) { return (*place)[n - 1] % m == 0; };
        h.plan = [stalls](int n) { return stalls(n) ? Answer::StallAfterHead() : Answer::Page(); };
        h.serves = [stalls](int n) { return !stalls(n); };
    }
    // A first attempt's wait of 60 s and a give-up of 2 minutes, the last trouble's end, the
    // hosts' URLs at their paces, one after another, half as long again, and the stalling URLs'
    // five attempts of 20 s each, four at a time (the controls that attempts in trouble may hold).
    double work = 0, end = 0;
    int stalling = 0;
    for (const Host& h : mix.hosts) {
        work += h.urls / h.perSecond;
        end = std::max(end, h.troubleEnd);
    }
    for (int n = 1; n <= static_cast<int>(mix.hostOf.size()); ++n)
        stalling += !mix.hosts[mix.hostOf[n - 1]].serves(n);
    mix.bound = 240 + end + 1.5 * work + stalling * 5 * 20 / 4.0;
    return mix;
}

// The mix's servers, each listening from now on.
std::vector<std::unique_ptr<BenchServer>> Servers(const Mix& mix) {
    std::vector<std::unique_ptr<BenchServer>> servers;
    for (const Host& h : mix.hosts)
        servers.push_back(std::make_unique<BenchServer>(OutagePage(), h.conduct, h.plan));
    for (const auto& server : servers) server->Listen();
    return servers;
}

// curl over a list, started at once and watched from the caller's loop, ended at its cap.
class Curl {
public:
    // Starts curl with its retries over URLs 1..count of `url`, saved into `folder` as <n>.html.
    Curl(const fs::path& folder, int count, const std::function<std::string(int)>& url)
        : folder_(folder) {
        fs::create_directories(folder / "saved");
        std::string config;
        for (int i = 1; i <= count; ++i)
            config += CurlConfigEntry(url(i), folder / "saved" / (std::to_string(i) + ".html"));
        WriteText(folder / "curl.config", config);
        process_.setProcessEnvironment(UnattendedEnvironment());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        EndWithParent(process_);
        process_.start(CurlProgram(), CurlParallelArguments(folder / "curl.config",
                                                            {"--retry", "5", "--retry-all-errors",
                                                             "--max-time", "60"}));
        if (!process_.waitForStarted(10000)) vel::bench::Fail("curl did not start");
    }
    ~Curl() { End(); }
    Curl(const Curl&) = delete;
    Curl& operator=(const Curl&) = delete;

    // Notes, at `now` s from the start, whether curl has ended.
    void Watch(double now) {
        if (seconds_ < 0 &&
            (process_.state() == QProcess::NotRunning || process_.waitForFinished(0)))
            seconds_ = now;
    }
    // Waits for curl's end up to `cap` s from its start (`now` s have passed), and ends it there.
    void Finish(double now, double cap) {
        Watch(now);
        const vel::bench::Stopwatch since;
        while (seconds_ < 0) {
            process_.waitForFinished(50);
            const double t = now + since.seconds();
            Watch(t);
            if (seconds_ < 0 && vel::bench::Interrupted()) {
                End();
                vel::bench::Fail("the benchmark was interrupted by a signal");
            }
            if (seconds_ < 0 && t >= cap) {
                capped_ = true;
                seconds_ = t;
                End();
            }
        }
    }
    double Seconds() const { return seconds_; }
    bool Capped() const { return capped_; }
    bool Holds(int n) const {
        return ReadText(folder_ / "saved" / (std::to_string(n) + ".html")) == OutagePage();
    }

private:
    void End() {
        if (process_.state() != QProcess::NotRunning) EndProcess(process_);
    }

    fs::path folder_;
    QProcess process_;
    double seconds_ = -1;
    bool capped_ = false;
};

std::uint32_t FromEnvironment(const char* name, std::uint32_t otherwise) {
    const char* text = std::getenv(name);
    if (text == nullptr) return otherwise;
    const auto value = vel::parseNumber(text);
    return value && *value >= 1 ? static_cast<std::uint32_t>(*value) : otherwise;
}

void Mixes() {
    Guarded([](Setting& s) {
        const std::uint32_t first = FromEnvironment("VELLICOR_BENCH_MIX_SEED", 1);
        const std::uint32_t count = FromEnvironment("VELLICOR_BENCH_MIXES", kDefaultMixes);
        int lost = 0, capped = 0;
        double seconds = 0, curlSeconds = 0;
        for (std::uint32_t seed = first; seed < first + count; ++seed) {
            const Mix mix = Draw(seed);
            const std::string name = "tarquel_mix_" + std::to_string(seed);
            std::fprintf(stderr, "%s: %zu URLs, %s, bound %.0f s\n", name.c_str(),
                         mix.hostOf.size(), mix.interleaved ? "interleaved" : "host after host",
                         mix.bound);
            for (std::size_t h = 0; h < mix.hosts.size(); ++h)
                std::fprintf(stderr, "  host %zu: %d URLs, %s\n", h + 1, mix.hosts[h].urls,
                             mix.hosts[h].trouble.c_str());
            const int urls = static_cast<int>(mix.hostOf.size());
            const auto owed = [&](int n) {
                const Host& h = mix.hosts[mix.hostOf[n - 1]];
                return h.owed && h.serves(n);
            };
            const auto forTarquel = Servers(mix);
            const auto forCurl = Servers(mix);
            const auto urlOf = [&](const std::vector<std::unique_ptr<BenchServer>>& servers) {
                return [&](int n) { return servers[mix.hostOf[n - 1]]->Url(n); };
            };
            Curl curl(s.folder / (name + "-curl"), urls, urlOf(forCurl));
            TarquelRun run(s.folder, s.program, name);
            const RunEnd end =
                run.Run(urls, urlOf(forTarquel), mix.bound, [&](double now) { curl.Watch(now); });
            curl.Finish(end.seconds, mix.bound);
            int owedCount = 0, mixLost = 0, curlLost = 0;
            const int errors = run.Files().others;
            for (int n = 1; n <= urls; ++n) {
                if (!owed(n)) continue;
                ++owedCount;
                mixLost += !run.Holds(n, OutagePage());
                curlLost += !curl.Holds(n);
            }
            run.Describe(name, end,
                         std::to_string(mixLost) + " of " + std::to_string(owedCount) +
                             " owed files lost; curl " + Fixed(curl.Seconds()) + " s" +
                             (curl.Capped() ? " (ended at the bound)" : "") + ", " +
                             std::to_string(curlLost) + " owed files lost");
            Report(name + "_lost", mixLost, "files");
            Report(name + "_errors", errors, "files");
            Report(name + "_capped", end.capped ? 1 : 0, "runs");
            Report(name + "_seconds", end.seconds, "s");
            Report(name + "_bound", mix.bound, "s");
            Report(name + "_curl_seconds", curl.Seconds(), "s");
            Report(name + "_curl_lost", curlLost, "files");
            Report(name + "_curl_capped", curl.Capped() ? 1 : 0, "runs");
            lost += mixLost;
            capped += end.capped;
            seconds += end.seconds;
            curlSeconds += curl.Seconds();
        }
        Report("tarquel_mix_lost", lost, "files");
        Report("tarquel_mix_capped", capped, "runs");
        Report("tarquel_mix_seconds", seconds, "s");
        Report("tarquel_mix_curl_seconds", curlSeconds, "s");
    });
}

std::vector<std::string> MixFigures() {
    std::vector<std::string> mixes;
    for (int seed = 1; seed <= kDefaultMixes; ++seed)
        mixes.push_back("tarquel_mix_" + std::to_string(seed));
    std::vector<std::string> names = Figures(mixes, {"lost", "errors", "capped", "seconds", "bound",
                                                     "curl_seconds", "curl_lost", "curl_capped"});
    for (const char* total : {"lost", "capped", "seconds", "curl_seconds"})
        names.push_back(std::string("tarquel_mix_") + total);
    return names;
}

const vel::bench::Register kMixes("tarquel_mix", Mixes, MixFigures());

}  // namespace
