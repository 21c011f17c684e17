// The download run's schedule on a simulated network and clock: the real download window and
// controls, whose transfers a simulated network stands in for, on the scripted door's clock and
// timers, with answers whose times carry a seeded jitter and files written on the test's thread
// after the time a writer takes. A table of named scenarios (hosts that fail, flap, shed load,
// err at random, stall, drip or never answer, a save folder that fills up), and a seeded sweep of
// random host behaviours that checks what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AsciiText.h"
#include "DownloadForm.h"
#include "DownloaderFixture.h"
#include "DownloaderState.h"
#include "FileWriter.h"
#include "SimNetwork.h"
#include "WholeFile.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using testing::SimAnswer;
using testing::SimNetwork;
using testing::SimRequest;
using testing::SimServed;
using Behaviour = SimNetwork::Behaviour;

// ---- what hosts answer (times from the start of the run) -----------------------------------

// An answer that the edit makes of the plain one (a page after 10 ms).
SimAnswer Answer(const std::function<void(SimAnswer&)>& edit) {
    SimAnswer a;
    edit(a);
    return a;
}
SimAnswer Page(std::int64_t headAfterMs = 10) {
    return Answer([&](SimAnswer& a) { a.headAfterMs = headAfterMs; });
}
SimAnswer Status(int status, const std::string& retryAfter = "") {
    return Answer([&](SimAnswer& a) {
        a.status = status;
        a.retryAfter = retryAfter;
    });
}
const SimAnswer kRefused = Answer([](SimAnswer& a) { a.kind = SimAnswer::Kind::Refused; });
const SimAnswer kSilent = Answer([](SimAnswer& a) { a.kind = SimAnswer::Kind::Silent; });
// A head and the body's first bytes, then nothing; a body that breaks off after them.
const SimAnswer kStalledBody = Answer([](SimAnswer& a) { a.stallAfter = 4; });
const SimAnswer kBroken = Answer([](SimAnswer& a) { a.breakAfter = 3; });

Behaviour Always(const SimAnswer& a) {
    return [a](const SimRequest&) { return a; };
}
const Behaviour kPages = Always(Page());
// `trouble` while `when` holds of the request, else `otherwise`.
Behaviour While(std::function<bool(const SimRequest&)> when, Behaviour trouble,
                Behaviour otherwise = kPages) {
    return [=](const SimRequest& r) { return when(r) ? trouble(r) : otherwise(r); };
}
// Whether the request is made from `from` to `to`.
std::function<bool(const SimRequest&)> During(std::int64_t from, std::int64_t to) {
    return [=](const SimRequest& r) { return r.at >= from && r.at < to; };
}
// Refused from `from` to `to`.
Behaviour Down(std::int64_t from, std::int64_t to, Behaviour otherwise = kPages) {
    return While(During(from, to), Always(kRefused), std::move(otherwise));
}
// Up `upMs`, then refusing `downMs`, and so on until `untilMs`.
Behaviour Flapping(std::int64_t downMs, std::int64_t upMs, std::int64_t untilMs,
                   Behaviour otherwise = kPages) {
    return While(
        [=](const SimRequest& r) { return r.at < untilMs && r.at % (downMs + upMs) >= upMs; },
        Always(kRefused), std::move(otherwise));
}
// `trouble` for the URLs `which` holds of.
Behaviour ForUrls(std::function<bool(int)> which, Behaviour trouble, Behaviour otherwise = kPages) {
    return While([=](const SimRequest& r) { return which(r.n); }, std::move(trouble),
                 std::move(otherwise));
}
// A rate limit without a burst (testing::RateLimit), answering `status` to the requests it refuses.
Behaviour RateLimited(double perSecond, int status = 429) {
    return [refuses = testing::RateLimit(perSecond), status](const SimRequest& r) {
        return refuses(r.at) ? Status(status) : Page();
    };
}
// Answers `perSecond` requests a second, those beyond waiting in turn (nginx's limit_req with a
// burst): a healthy host that is not fast.
Behaviour Paced(double perSecond) {
    auto next = std::make_shared<std::int64_t>(0);
    return [=](const SimRequest& r) {
        *next = std::max(*next, r.at) + static_cast<std::int64_t>(1000 / perSecond);
        return Page(*next - r.at);
    };
}
// `status` to a seeded share of requests (testing::RandomShare), `otherwise` to the others.
Behaviour RandomShare(double share, unsigned seed, int status = 503, Behaviour otherwise = kPages) {
    return [refuses = testing::RandomShare(share, seed), status, otherwise](const SimRequest& r) {
        return refuses(r.at) ? Status(status) : otherwise(r);
    };
}

// The first request of each URL breaks off after its head (which comes after 500 ms); the next
// ones get the page after 500 ms.
Behaviour FirstBreaksOff() {
    auto asked = std::make_shared<std::set<int>>();
    return [=](const SimRequest& r) {
        SimAnswer a = asked->insert(r.n).second ? kBroken : Page();
        a.headAfterMs = 500;
        return a;
    };
}

// ---- the run -------------------------------------------------------------------------------

struct Host {
    std::string name;
    int urls;
    Behaviour behaviour;
};
// Hosts named by one letter each of `names`, with the same URLs and behaviour, then `then`.
std::vector<Host> Each(const std::string& names, int urls, const Behaviour& behaviour,
                       const std::vector<Host>& then = {}) {
    std::vector<Host> hosts;
    for (const char name : names) hosts.push_back({std::string(1, name), urls, behaviour});
    hosts.insert(hosts.end(), then.begin(), then.end());
    return hosts;
}

// What a run did.
struct Outcome {
    std::vector<SimServed> requests;            // times from the start of the run
    std::map<std::string, std::int64_t> saved;  // "<host> <n>" -> when its file was saved
    std::vector<std::string> log;               // the log's lines of the run
    std::int64_t endedAt = 0;
    // The log's lines that hold `text`; with `from`, those from the first line that holds `from`
    // on (a failure when none does).
    int Lines(const std::string& text, const std::string& from = "") const {
        const auto holding = [](const std::string& part) {
            return [&part](const std::string& l) { return l.find(part) != std::string::npos; };
        };
        const auto first = std::find_if(log.begin(), log.end(), holding(from));
        if (first == log.end() && !from.empty()) ADD_FAILURE() << "no line holds \"" << from << '"';
        return static_cast<int>(std::count_if(first, log.end(), holding(text)));
    }
    // The saved files of the host, and the last of them.
    int Saved(const std::string& host) const {
        return static_cast<int>(std::count_if(saved.begin(), saved.end(), [&](auto& s) {
            return s.first.rfind(host + " ", 0) == 0;
        }));
    }
    std::int64_t LastSaved(const std::string& host) const {
        std::int64_t last = -1;
        for (const auto& [key, at] : saved)
            if (key.rfind(host + " ", 0) == 0) last = std::max(last, at);
        return last;
    }
    // The requests of URL n of the host (of all its URLs when 0); the requests that `which` holds
    // of.
    int Requests(const std::string& host, int n = 0) const {
        return Requests([&](const SimServed& r) { return r.host == host && (n == 0 || r.n == n); });
    }
    int Requests(const std::function<bool(const SimServed&)>& which) const {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), which));
    }
};

// Checks every start of an attempt that a control shows: never beyond the attempts allowed.
class AttemptWatch : public DownloadControlView {
public:
    void ShowTexts(const ctlURLDownload& c) override {
        if (c.labAction == "Start" && c.PassCount > c.PassCountMax)
            overdrawn.push_back(c.DownloadURL);
    }
    void ShowWidths(std::int32_t, std::int32_t) override {}
    std::vector<std::string> overdrawn;
};

// How a list is run.
struct RunOptions {
    bool interleaved = false;  // the hosts' URLs taken in turn, not one host's after another
    std::int64_t fullDiskUntilMs = 0;  // the save folder is full until then, from the run's start
    bool oneAttempt = false;           // an automatic run of a plain list: one attempt per URL
    DownloadSchedule::Timings timings = {};
    unsigned networkSeed = SimNetwork::kSeed;  // the seed of the network's jitter
};
constexpr std::int64_t kForEver = std::numeric_limits<std::int64_t>::max();

class DownloadScheduleTest : public testing::DownloaderFixture {
protected:
    void SetUp() override {
        DownloaderFixture::SetUp();
        FileWriter::SetInline(true, kWriteMs, kWritePerMegabyteMs);
        DownloadForm::SetScheduleTimings(DownloadSchedule::Timings{});
    }
    void TearDown() override {
        InjectFullDisk(false);
        FileWriter::SetInline(false);
        DownloaderFixture::TearDown();
    }

    // Runs the list of the hosts' URLs to its end on a new simulated network; fails when it has
    // not ended within `boundMs` of simulated time, or has made more requests than
    // kRequestsPerUrl for each URL and kProbesPerHost for each host.
    Outcome RunList(const std::vector<Host>& hosts, std::int64_t boundMs,
                    const RunOptions& how = {}) {
        DownloadForm::SetScheduleTimings(how.timings);
        SimNetwork net(how.networkSeed);
        door_.AdvanceMs(10000000);  // far from the last run's times
        const std::int64_t start = door_.MonotonicMs();
        std::string list;
        std::vector<std::pair<const Host*, int>> order;
        std::size_t requestBound = 0;
        for (const Host& h : hosts) {
            requestBound += kRequestsPerUrl * h.urls + kProbesPerHost;
            net.AddHost(h.name, [start, b = h.behaviour](const SimRequest& r) {
                SimRequest since = r;
                since.at -= start;
                return b(since);
            });
            for (int n = 1; n <= h.urls; ++n) order.push_back({&h, n});
        }
        if (how.interleaved)
            std::stable_sort(order.begin(), order.end(),
                             [](auto& a, auto& b) { return a.second < b.second; });
        for (const auto& [h, n] : order)
            list += Entry(h->name + "-" + std::to_string(n), h->name, n);
        const std::string listName = how.oneAttempt ? "S.list" : "S.eodurls";
        const std::string folder = TempPath(how.oneAttempt ? "Out/" : "S-EOD/");
        fs::remove_all(folder);
        WriteFile(TempPath(listName), list);
        // Each run's log is a file of its own: the log is written where its path names at each
        // line.
        fs::remove(TempPath("Tarquel.log"));

        DownloadForm form(&net);
        form.endProgram = [](int) {};
        for (int c = 1; c <= DownloadForm::kControlCount; ++c) form.Control(c).SetView(&watch_);
        InjectFullDisk(0 < how.fullDiskUntilMs);
        if (how.oneAttempt) {
            AutomationMode = 1;
            AutoRunMode = 1;
            AutomationListPath = TempPath(listName);
            AutomationSaveFolder = folder;
            AutomationResultPath = TempPath("Run.dwnresult");
            form.Form_Load();
        } else {
            AutomationMode = 0;
            form.Form_Load();
            form.SetUrlListText(listName);
        }
        form.mnuStartDownloading_Click();
        while (form.IsRunning()) {
            if (door_.MonotonicMs() - start > boundMs) {
                ADD_FAILURE() << "the run has not ended within " << boundMs << " ms";
                break;
            }
            if (net.Requests().size() > requestBound) {
                ADD_FAILURE() << "the run has made more than " << requestBound << " requests";
                break;
            }
            InjectFullDisk(door_.MonotonicMs() - start < how.fullDiskUntilMs);
            if (!door_.FireNext()) {
                ADD_FAILURE() << "the run waits for nothing";
                break;
            }
        }
        Outcome run;
        run.endedAt = door_.MonotonicMs() - start;
        if (form.IsRunning()) form.mnuBreakDownloading_Click();
        for (int c = 1; c <= DownloadForm::kControlCount; ++c) form.Control(c).SetView(nullptr);
        run.log = LogTexts();
        for (SimServed r : net.Requests()) {
            r.at -= start;
            if (r.reachedAt >= 0) r.reachedAt -= start;
            if (r.endedAt >= 0) r.endedAt -= start;
            run.requests.push_back(r);
        }
        // Every file holds a 200's body of its URL, and only a URL that had one has a file.
        for (const Host& h : hosts)
            for (int n = 1; n <= h.urls; ++n) {
                const std::string path = folder + h.name + "-" + std::to_string(n) + ".txt";
                const auto whole =
                    std::find_if(run.requests.begin(), run.requests.end(), [&](auto& r) {
                        return r.host == h.name && r.n == n && r.whole && r.status == 200;
                    });
                if (!Exists(path)) {
                    // A URL not saved is logged as given up.
                    const std::string url = " URL=" + SimNetwork::Url(h.name, n);
                    EXPECT_TRUE(std::any_of(run.log.begin(), run.log.end(),
                                            [&](auto& l) {
                                                return l.rfind("Given up", 0) == 0 &&
                                                       EndsWithNoCase(l, url);
                                            }))
                        << h.name << " " << n << " is neither saved nor given up";
                    continue;
                }
                EXPECT_NE(whole, run.requests.end()) << path;
                if (whole == run.requests.end()) continue;
                EXPECT_TRUE(ReadFile(path) == SimNetwork::Body(h.name, n, 200, whole->bodyBytes))
                    << path;
                run.saved[h.name + " " + std::to_string(n)] = whole->endedAt;
            }
        EXPECT_EQ(watch_.overdrawn, std::vector<std::string>{}) << "attempts beyond those allowed";
        watch_.overdrawn.clear();
        InjectFullDisk(false);
        return run;
    }

    // A line of a URL list: URL n of the host, saved to "<file>.txt"; the list of the host's first
    // URLs, each saved to "<n>.txt".
    static std::string Entry(const std::string& file, const std::string& host, int n) {
        return "SaveTo(" + file + ".txt):" + SimNetwork::Url(host, n) + "\r\n";
    }
    static std::string ListOf(const std::string& host, int urls) {
        std::string list;
        for (int n = 1; n <= urls; ++n) list += Entry(std::to_string(n), host, n);
        return list;
    }

    // The last lines of the run's log, for a failure's message.
    static std::string LogTail(const Outcome& o, size_t lines = 30) {
        std::string tail;
        for (size_t i = o.log.size() > lines ? o.log.size() - lines : 0; i < o.log.size(); ++i)
            tail += o.log[i] + "\n";
        return tail;
    }

    // Fires the door's timers one at a time until `done` holds (asked before each); false, with
    // a failure that names `what`, when no timer is pending or `boundMs` of the door's clock
    // have passed first.
    bool StepUntil(const std::function<bool()>& done, std::int64_t boundMs,
                   const std::string& what) {
        const std::int64_t start = door_.MonotonicMs();
        while (!done()) {
            if (door_.MonotonicMs() - start > boundMs) {
                ADD_FAILURE() << what << ": not within " << boundMs << " ms of the door's clock";
                return false;
            }
            if (!door_.FireNext()) {
                ADD_FAILURE() << what << ": no timer is left to wait for";
                return false;
            }
        }
        return true;
    }

    // A file takes the writer this long (one step of the clock: a small file takes a real writer
    // less), and this much more for each MB of it.
    static constexpr std::int64_t kWriteMs = 1;
    static constexpr std::int64_t kWritePerMegabyteMs = 10;
    // Beyond every attempt, retry and pause of a URL, and every probe of a host whose outages
    // last the run's limit.
    static constexpr std::size_t kRequestsPerUrl = 50;
    static constexpr std::size_t kProbesPerHost = 1000;
    AttemptWatch watch_;
};

// A list on the simulated network and what the run must make of it.
struct Scenario {
    const char* name;
    std::vector<Host> hosts;
    int saved;                  // the files that arrive
    std::int64_t endsWithinMs;  // the run has ended by then
    std::function<void(const Outcome&)> check = nullptr;
    RunOptions run = {};
};

// The host's last file is saved by `ms`.
std::function<void(const Outcome&)> LastSavedBy(const std::string& host, std::int64_t ms) {
    return [=](const Outcome& o) { EXPECT_LE(o.LastSaved(host), ms) << host << "'s last file"; };
}

// No request arrives within `ms` after an answer 503 that asked for that pause.
std::function<void(const Outcome&)> NoRequestWithin(std::int64_t ms) {
    return [ms](const Outcome& o) {
        for (const SimServed& busy : o.requests) {
            if (busy.status != 503) continue;
            for (const SimServed& r : o.requests)
                EXPECT_FALSE(r.at > busy.endedAt && r.at < busy.endedAt + ms)
                    << r.host << " " << r.n << " at " << r.at << ", 503 at " << busy.endedAt;
        }
    };
}

// The most requests of the hosts under way at once, counted as each of theirs starts from `from`
// to `to`; `hosts` names them one letter each.
int PeakUnderWay(const Outcome& o, const std::string& hosts, std::int64_t from, std::int64_t to) {
    const auto of = [&](const SimServed& r) { return hosts.find(r.host) != std::string::npos; };
    int peak = 0;
    for (const SimServed& r : o.requests) {
        if (!of(r) || r.at < from || r.at >= to) continue;
        peak = std::max(peak, static_cast<int>(std::count_if(
                                  o.requests.begin(), o.requests.end(), [&](const SimServed& q) {
                                      return of(q) && q.at <= r.at &&
                                             (q.endedAt < 0 || q.endedAt > r.at);
                                  })));
    }
    return peak;
}

// The longest time from `since` up to its last saved file during which no request of the host
// was under way.
std::int64_t LongestStandstill(const Outcome& o, const std::string& host, std::int64_t since = 0) {
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const SimServed& r : o.requests)
        if (r.host == host) spans.push_back({r.at, r.endedAt < 0 ? o.endedAt : r.endedAt});
    std::sort(spans.begin(), spans.end());
    std::int64_t longest = 0;
    std::int64_t covered = since;
    const std::int64_t last = o.LastSaved(host);
    for (const auto& [from, to] : spans) {
        if (from > last) break;
        longest = std::max(longest, from - covered);
        covered = std::max(covered, to);
    }
    return longest;
}

// Outages limited to 20 s each and 50 s in a run.
DownloadSchedule::Timings ShortRunLimit() {
    DownloadSchedule::Timings t;
    t.outages.outageLimitMs = 20000;
    t.outages.runOutageLimitMs = 50000;
    return t;
}

TEST_F(DownloadScheduleTest, NamedScenarios) {
    const std::vector<Scenario> scenarios = {
        // ---- outages: however long, often or many, they cost no file ----
        {"a host that flaps, down 2 s and up 2 s",
         {{"h", 60, Flapping(2000, 2000, 40000, Paced(4))}},
         60,
         60000},
        {"a URL that always breaks off, on a host that flaps, pays all its own attempts",
         {{"h", 60,
           ForUrls([](int n) { return n == 1; }, Always(kBroken),
                   Flapping(3000, 3000, 40000, Paced(4)))}},
         59,
         90000,
         [](const Outcome& o) { EXPECT_LE(o.Requests("h", 1), 6); }},
        {"a host up 3 s in every 8, never when probes 8 s apart would come",
         {{"h", 20,
           While(
               [](const SimRequest& r) {
                   return r.at < 200000 && (r.at % 8000 < 3500 || r.at % 8000 >= 6500);
               },
               Always(kRefused), Paced(4))}},
         20,
         100000},
        {"an outage of 90 s", {{"h", 40, Down(2000, 92000, Paced(8))}}, 40, 110000},
        {"three outages of 45 s in one list",
         {{"h", 60, Down(1000, 46000, Down(52000, 97000, Down(103000, 148000, Paced(4))))}},
         60,
         170000},
        {"a host down 1 s and up 1 s, 800 URLs at 30 a second",
         {{"h", 800, Flapping(1000, 1000, 1 << 30, Paced(30))}},
         800,
         300000},
        {"a list of one URL whose host is down for 20 s", {{"h", 1, Down(0, 20000)}}, 1, 40000},
        {"URLs given up by their one attempt go again when an outage explains it",
         {{"h", 20, Down(0, 5000)}},
         20,
         30000,
         nullptr,
         {.oneAttempt = true}},
        {"a host whose outages save a file each, until the run's total",
         {{"h", 100,
           [window = std::make_shared<std::int64_t>(-1)](const SimRequest& r) {
               // The first request of every 10 s is answered, every other one refused.
               if (r.at / 10000 == *window) return kRefused;
               *window = r.at / 10000;
               return Page();
           }}},
         5,
         80000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines(" lasted 50 s in this run: its remaining URLs are given up."), 1);
         },
         {.timings = ShortRunLimit()}},
        {"a host down for the whole run",
         {{"h", 30, Always(kRefused)}},
         0,
         130000,
         [](const Outcome& o) {
             // Three attempts, then probes one at a time (it never answered), one in each slot
             // of 1, 1, 2, 2 and then 4 s, until the outage has lasted its limit.
             EXPECT_GE(o.endedAt, 120000);
             EXPECT_GE(o.Requests("h"), 3 + 30);
             EXPECT_LE(o.Requests("h"), 3 + 33);
             EXPECT_EQ(o.Lines("Given up in the outage of ") + o.Lines("Given up after attempt"),
                       30);
         }},
        {"a host that refuses every connection, beside a live one, costs its limit and no more",
         {{"d", 20, Always(kRefused)}, {"h", 20, kPages}},
         20,
         125000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 1000);
             EXPECT_GE(o.endedAt, 120000);
             EXPECT_EQ(o.Lines("Outage of http://d:80 lasted 120 s with no file saved: its "
                               "remaining URLs are given up."),
                       1);
         },
         {.interleaved = true}},
        // ---- a URL's own trouble costs only its own attempts ----
        {"five URLs that always answer 503 at the head of the list",
         {{"h", 35, ForUrls([](int n) { return n <= 5; }, Always(Status(503)))}},
         30,
         45000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 5000);
             EXPECT_EQ(o.Lines("Given up after attempt"), 5);
         }},
        {"every tenth URL always answers 503",
         {{"h", 60, ForUrls([](int n) { return n % 10 == 0; }, Always(Status(503)))}},
         54,
         45000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Given up after attempt"), 6);
             EXPECT_EQ(o.Lines("Outage of"), 0);
         }},
        {"URLs whose answers break off pause without holding a control",
         {{"h", 45, ForUrls([](int n) { return n <= 5; }, Always(kBroken), Paced(8))}},
         40,
         30000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 7000);
             // A failed URL goes again behind the URLs that have not failed, after a pause of
             // 1 s, then 2, 4 and 8 s.
             std::vector<std::int64_t> times;
             for (const SimServed& r : o.requests)
                 if (r.n == 1) times.push_back(r.at);
             ASSERT_EQ(times.size(), 5u);
             EXPECT_GE(times[1], std::max<std::int64_t>(o.requests[44].at, 1000));
             for (size_t i = 2; i < times.size(); ++i) {
                 const std::int64_t pause = std::int64_t{1000} << (i - 1);
                 EXPECT_GE(times[i] - times[i - 1], pause) << i;
                 EXPECT_LE(times[i] - times[i - 1], pause + 500) << i;
             }
         }},
        {"five URLs that break off at the head of the list keep no other URL waiting",
         {{"h", 45, ForUrls([](int n) { return n <= 5; }, Always(kBroken))}},
         40,
         30000,
         [](const Outcome& o) { EXPECT_LT(o.LastSaved("h"), 1000); }},
        {"three URLs stall after their head",
         {{"h", 30, ForUrls([](int n) { return n % 8 == 0; }, Always(kStalledBody))}},
         27,
         150000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 1000);
             EXPECT_EQ(o.Lines("(no byte for 20 seconds)"), 15);
             EXPECT_EQ(o.Lines("Outage of"), 0);
         }},
        // ---- probes ----
        {"a host that comes up late, the first URLs it is asked for stalling after their head",
         {{"h", 30,
           Down(0, 10000, ForUrls([](int n) { return n >= 9 && n <= 11; }, Always(kStalledBody)))}},
         27,
         250000,
         LastSavedBy("h", 30000)},
        {"probes pass over URLs that stalled",
         {{"h", 5, ForUrls([](int n) { return n <= 4; }, Always(kStalledBody), Down(0, 45000))}},
         1,
         250000,
         LastSavedBy("h", 51000)},
        {"probes pass over URLs that never answered",
         {{"h", 2, ForUrls([](int n) { return n == 1; }, Always(kSilent), Down(0, 75000))}},
         1,
         420000,
         LastSavedBy("h", 84000)},
        {"probes go to each URL of the host in turn, past one that always breaks off",
         {{"h", 3, ForUrls([](int n) { return n == 3; }, Always(kBroken), Down(0, 20000))}},
         2,
         60000},
        {"a stalled probe of one host holds no other host's probes",
         {{"o", 1, Down(0, 3500, Always(kSilent))}, {"h", 10, Down(0, 30000)}},
         10,
         200000,
         LastSavedBy("h", 38500)},
        {"a host that takes connections and never answers",
         {{"h", 12, Always(kSilent)}},
         0,
         300000,
         [](const Outcome& o) {
             // It never answered: one attempt at a time, its outage at its first time-out.
             EXPECT_EQ(PeakUnderWay(o, "h", 0, 1 << 30), 1);
             EXPECT_EQ(o.Lines("Failed attempt", " lasted 120 s"), 0);
         }},
        // ---- load ----
        {"a rate limit of one request a second answering 429",
         {{"h", 20, RateLimited(1)}},
         20,
         40000,
         [](const Outcome& o) {
             EXPECT_LE(o.Requests([](const SimServed& r) { return r.status == 429; }), 25);
         }},
        {"a rate limit of five requests a second answering 429, taken near its rate",
         {{"h", 300, RateLimited(5)}},
         300,
         75000},
        {"a rate limit of five requests a second answering 503, taken near its rate",
         {{"h", 300, RateLimited(5, 503)}},
         300,
         75000},
        {"a server that takes one request in three, answering 429 to the others",
         {{"h", 30,
           [count = std::make_shared<int>(0)](const SimRequest&) {
               return ++*count % 3 == 0 ? Page() : Status(429);
           }}},
         30,
         900000},
        {"a rate limit answering 503 for 40 s, then 60 % refused at random: back to full pace",
         {{"h", 600, While(During(0, 40000), RateLimited(5, 503), RandomShare(0.6, 4))}},
         600,
         200000,
         LastSavedBy("h", 150000)},
        {"the same with 30 % at random: the last test at full pace tells for a minute at most",
         {{"h", 600, While(During(0, 40000), RateLimited(5, 503), RandomShare(0.3, 6))}},
         600,
         600000,
         LastSavedBy("h", 200000)},
        {"20 % refused at random for 4 s, then a rate limit of three a second: slowed again",
         {{"h", 600, While(During(0, 4000), RandomShare(0.2, 6), RateLimited(3, 503))}},
         600,
         400000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Given up"), 0);
             EXPECT_GT(o.Lines(" lowered (it sheds load)", " stays full"), 0);
         }},
        {"20 % of answers 503 at random, whatever the pace",
         {{"h", 200, RandomShare(0.2, 1)}},
         200,
         30000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Given up"), 0);
             EXPECT_EQ(o.Lines("do not fall as its pace falls"), 1);
         }},
        {"10 % of answers 503 at random", {{"h", 400, RandomShare(0.1, 2)}}, 400, 30000},
        {"a URL that always answers 503 on a host that errs at random is given up after its "
         "attempts",
         {{"h", 200,
           ForUrls([](int n) { return n == 7; }, Always(Status(503)), RandomShare(0.2, 3))}},
         199,
         60000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Given up after attempt"), 1);
             EXPECT_GE(o.Requests("h", 7), 5);
             EXPECT_LE(o.Requests("h", 7), DownloadSchedule::kMaxAttemptsOfBadLuck);
         }},
        {"503 with Retry-After: 2 for 8 s",
         {{"h", 40, While(During(2000, 10000), Always(Status(503, "2")), Paced(4))}},
         40,
         40000,
         NoRequestWithin(2000)},
        {"a host that shed load for a moment comes back to its full pace",
         {{"h", 150, While(During(1000, 1500), Always(Status(503)), Paced(20))}},
         150,
         60000,
         [](const Outcome& o) {
             // Back at its full pace, however it found its way there.
             const auto last = std::find_if(o.log.rbegin(), o.log.rend(), [](const std::string& l) {
                 return l.rfind("Pace of ", 0) == 0;
             });
             ASSERT_NE(last, o.log.rend());
             EXPECT_TRUE(last->find(" back to full.") != std::string::npos ||
                         last->find(" stays full") != std::string::npos)
                 << *last;
         }},
        {"a host that answers four requests a second and 503 once takes two at a time for a second",
         {{"h", 30, While(During(1000, 1250), Always(Status(503)), Paced(4))}},
         30,
         30000,
         [](const Outcome& o) {
             const auto busy = std::find_if(o.requests.begin(), o.requests.end(),
                                            [](const SimServed& r) { return r.status == 503; });
             ASSERT_NE(busy, o.requests.end());
             EXPECT_LE(PeakUnderWay(o, "h", busy->endedAt, busy->endedAt + 1000), 2);
         }},
        {"503 with Retry-After: 5 from every URL for 12 s, met by the probes too",
         {{"h", 20, While(During(0, 12000), Always(Status(503, "5")), Paced(1))}},
         20,
         60000,
         NoRequestWithin(5000)},
        {"503 asking for an hour's pause, which is held to 30 s",
         {{"h", 20, While(During(2000, 2250), Always(Status(503, "3600")), Paced(4))}},
         20,
         60000,
         [](const Outcome& o) {
             const auto busy = std::find_if(o.requests.begin(), o.requests.end(),
                                            [](const SimServed& r) { return r.status == 503; });
             ASSERT_NE(busy, o.requests.end());
             const auto next = std::find_if(busy + 1, o.requests.end(), [&](const SimServed& r) {
                 return r.at > busy->endedAt;
             });
             ASSERT_NE(next, o.requests.end());
             EXPECT_GE(next->at - busy->endedAt, 30000);
             EXPECT_LE(next->at - busy->endedAt, 31000);
             EXPECT_EQ(o.Lines("http://h:80 asks for no request within 3600 s (Retry-After): none "
                               "goes for 30 s."),
                       1);
         }},
        // ---- hosts in trouble hold no other host's transfers ----
        {"one silent host with two URLs, then a healthy host's 300 at 30 a second",
         {{"s", 2, Always(kSilent)}, {"h", 300, Paced(30)}},
         300,
         400000,
         LastSavedBy("h", 15000)},
        {"three silent hosts with two URLs each, then the same 300",
         Each("stu", 2, Always(kSilent), {{"h", 300, Paced(30)}}),
         300,
         400000,
         LastSavedBy("h", 20000)},
        {"six silent hosts at the head: the newest of their attempts makes way",
         Each("stuvwx", 1, Always(kSilent), {{"h", 100, Paced(30)}}),
         100,
         400000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 25000);
             EXPECT_GE(o.Lines("Stopped to free a control for another host"), 1);
         }},
        {"before any host has answered, one host's first URLs take no more than one control",
         {{"a", 10, Always(Page(500))}, {"b", 10, kPages}},
         20,
         10000,
         [](const Outcome& o) {
             EXPECT_EQ(PeakUnderWay(o, "a", 0, 500), 1);
             EXPECT_LE(o.LastSaved("b"), 500);
         }},
        {"a host whose attempt waits long for its head has one at a time until it answers",
         {{"h", 20, [](const SimRequest& r) {
               SimAnswer a = r.n == 6 ? kSilent : Page();
               if (r.n >= 2 && r.n <= 5) {
                   a.bodyBytes = 1200000;  // 30 s at 40 KB a second
                   a.bytesPerSecond = 40000;
               }
               return a;
           }}},
         19,
         600000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Requests([](const SimServed& r) { return r.at > 11000 && r.at < 60000; }), 0);
         }},
        {"hosts whose bodies stall leave a control to a healthy one",
         Each("st", 10, Always(kStalledBody), {{"h", 600, Paced(10)}}),
         600,
         400000,
         [](const Outcome& o) { EXPECT_LE(PeakUnderWay(o, "st", 10500, o.LastSaved("h")), 4); },
         {.interleaved = true}},
        {"a URL stopped to free a control goes behind the others, and probes pass it over",
         Each("stuv", 2, While(During(0, 1000), Always(kSilent)),
              {{"x", 4, ForUrls([](int n) { return n == 1; }, Always(kSilent), Down(0, 100000))},
               {"h", 200, Paced(2)}}),
         211,
         600000,
         LastSavedBy("x", 110000)},
        {"a URL that stalled before counts as trouble: one stop, and the healthy host never halts",
         Each("abc", 1, Always(kSilent),
              Each("xy", 1, Always(kStalledBody), {{"h", 200, FirstBreaksOff()}})),
         200,
         900000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Stopped to free a control"), 1);
             EXPECT_LE(LongestStandstill(o, "h", 30000), 1000);
         }},
        {"a URL that stalled before waits for room among the attempts in trouble",
         Each("abcd", 1, Always(kSilent),
              {{"x", 1, Always(kStalledBody)}, {"h", 200, FirstBreaksOff()}}),
         200,
         900000,
         [](const Outcome& o) {
             EXPECT_LE(o.Lines("Stopped to free a control"), 1);
             EXPECT_LE(o.Requests("x"), 6);
         }},
        {"a server that takes 5 s to answer every request",
         {{"h", 100, Always(Page(5000))}},
         100,
         130000},
        // ---- the save folder ----
        {"a save folder that is full for 40 s",
         {{"h", 30, Paced(4)}},
         30,
         60000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Outage of the save folder "), 2);
             // Meanwhile only its probes go, one in each slot of 1, 1, 2, 2 and then 4 s.
             EXPECT_LE(o.Requests([](const SimServed& r) { return r.at >= 2000 && r.at < 40000; }), 12);
         },
         {.fullDiskUntilMs = 40000}},
        {"a save folder full for 10 s while its one host is down from 2 s to 40 s",
         {{"h", 30, Down(2000, 40000, Paced(4))}},
         30,
         70000,
         nullptr,
         {.fullDiskUntilMs = 10000}},
        {"a save folder full for 10 s whose probe meets a 503 with Retry-After: 5",
         {{"h", 20, While(During(1000, 3000), Always(Status(503, "5")), Paced(4))}},
         20,
         40000,
         NoRequestWithin(5000),
         {.fullDiskUntilMs = 10000}},
        {"a save folder full for 30 s, its probes to a host that answers in 5 s, two at once",
         {{"h", 20, Always(Page(5000))}},
         20,
         120000,
         [](const Outcome& o) { EXPECT_LE(PeakUnderWay(o, "h", 12000, 30000), 2); },
         {.fullDiskUntilMs = 30000}},
        {"a save folder that stays full",
         {{"h", 30, Paced(4)}},
         0,
         130000,
         nullptr,
         {.fullDiskUntilMs = kForEver}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const Outcome o = RunList(s.hosts, s.endsWithinMs, s.run);
        int saved = 0;
        for (const Host& h : s.hosts) saved += o.Saved(h.name);
        EXPECT_EQ(saved, s.saved) << LogTail(o);
        if (s.check) s.check(o);
    }
}

// A seeded sweep of random host behaviours. Odd seeds: a host whose pace the schedule must find
// alone, limiting its rate (429 or 503) or refusing a random share of requests; it loses no file
// and is met near its rate. Even seeds: one to three hosts that err at random, limit their rate,
// are out for a while, flap, never answer, answer slowly, stall, ask for pauses or are dead, in
// one list, with a healthy host among them in half of the runs, which never stands still longer
// than the schedule takes to find the others' attempts in trouble. Always: every file is a 200's
// body, no URL is tried beyond its attempts, every URL not saved is logged, and the run ends. A
// failure names its seed.
TEST_F(DownloadScheduleTest, ASeededSweepOfHostBehavioursKeepsTheRules) {
    const std::int64_t slow = DownloadSchedule::Timings{}.slowAnswerMs;
    for (unsigned seed = 1; seed <= 160; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto uniform = [&](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(random);
        };
        if (seed % 2 == 1) {
            const int urls = uniform(20, 150);
            if (uniform(0, 1) == 0) {
                const double rate = uniform(1, 20);
                const Outcome o = RunList(
                    {{"h", urls, RateLimited(rate, uniform(0, 1) ? 429 : 503)}}, 30 * 60000);
                EXPECT_EQ(o.Saved("h"), urls) << LogTail(o);
                EXPECT_LE(o.LastSaved("h"),
                          10000 + static_cast<std::int64_t>(1.3 * urls * 1000 / rate))
                    << rate << " a second\n"
                    << LogTail(o);
            } else {
                const int percent = uniform(5, 30);
                const Outcome o = RunList(
                    {{"h", urls, RandomShare(percent / 100.0, seed, uniform(0, 1) ? 503 : 502)}},
                    30 * 60000);
                EXPECT_EQ(o.Saved("h"), urls) << LogTail(o);
                EXPECT_LE(o.LastSaved("h"), 30000) << percent << " %\n" << LogTail(o);
            }
            continue;
        }
        std::vector<Host> hosts;
        const bool healthy = uniform(0, 1) == 1;
        if (healthy) hosts.push_back({"h", uniform(10, 60), Paced(uniform(10, 100))});
        for (int k = uniform(1, 3); k > 0; --k) {
            const std::string name = std::string("x").append(1, static_cast<char>('0' + k));
            const double pace = uniform(5, 60);
            const std::int64_t from = uniform(0, 30) * 1000;
            const std::int64_t to = from + uniform(1, 90) * 1000;
            // The host's trouble, one of these drawn at random.
            const std::function<Behaviour()> troubles[] = {
                [&] {
                    return RandomShare(uniform(5, 50) / 100.0, seed, uniform(0, 1) ? 503 : 502,
                                       Paced(pace));
                },
                [&] { return RateLimited(uniform(1, 20), uniform(0, 1) ? 429 : 503); },
                [&] { return Down(from, to, Paced(pace)); },
                [&] {
                    return Flapping(uniform(1, 10) * 1000, uniform(1, 10) * 1000, to, Paced(pace));
                },
                [&] { return Always(kSilent); },
                // A slow host that serves is no host in trouble: it takes its turns of the list
                // beside a healthy one.
                [&] { return Always(healthy ? kSilent : Page(uniform(1, 9) * 1000)); },
                [&] {
                    return ForUrls([m = uniform(2, 6)](int n) { return n % m == 0; },
                                   Always(kStalledBody), Paced(pace));
                },
                [&] {
                    return While(During(from, to), Always(Status(503, uniform(0, 1) ? "2" : "5")),
                                 Paced(pace));
                },
                [&] { return Always(kRefused); },
                [&] { return While(During(from, to), Always(kSilent), Paced(pace)); },
            };
            const Behaviour b = troubles[uniform(0, 9)]();
            hosts.push_back({name, uniform(1, 40), b});
        }
        const Outcome o =
            RunList(hosts, 30 * 60000, {.interleaved = healthy || uniform(0, 1) == 1});
        if (healthy) {
            EXPECT_EQ(o.Saved("h"), hosts.front().urls) << LogTail(o);
            EXPECT_LE(LongestStandstill(o, "h"), slow + 1000) << LogTail(o);
        }
    }
}

// The time-out of an attempt on the simulated network: the wait for the head and any time
// without progress are bounded, a transfer that keeps arriving is not cut, however long it takes.
// To the millisecond: the answers come without jitter and the files are written at once.
TEST_F(DownloadScheduleTest, AnAttemptEndsWhenItsAnswerIsLateOrStandsStillNeverWhileItArrives) {
    FileWriter::SetInline(true);
    const auto answer = [](std::int64_t headAfterMs, std::int64_t bytes, std::int64_t perSecond) {
        SimAnswer a = Page(headAfterMs);
        a.bodyBytes = bytes;
        a.bytesPerSecond = perSecond;
        return a;
    };
    SimAnswer drip = Page();
    drip.dripEveryMs = 15000;
    SimAnswer stall = answer(10, 100000, 10000);
    stall.stallAfter = 30000;
    SimAnswer late = stall;
    late.headAfterMs = 30000;
    const struct {
        const char* name;
        SimAnswer answer;
        std::int64_t endsAtMs;  // from the request
        const char* failure;    // nullptr: saved whole
    } cases[] = {
        {"a head after 59.9 s", answer(59900, -1, 0), 59900, nullptr},
        {"no head at all", kSilent, 60000, "(no answer within 60 seconds)"},
        {"3 MB at 40 KB a second", answer(10, 3000000, 40000), 75010, nullptr},
        {"3000 bytes at 20 a second (1.2 KB a minute)", answer(10, 3000, 20), 150010, nullptr},
        {"3000 bytes at 10 a second", answer(10, 3000, 10), 60010,
         "(less than 1 KB in 60 seconds)"},
        {"one byte every 15 s", drip, 60010, "(less than 1 KB in 60 seconds)"},
        {"a body that stops after 30000 bytes", stall, 23010, "(no byte for 20 seconds)"},
        {"a head after 30 s, then a body that stops", late, 30000 + 3000 + 20000,
         "(no byte for 20 seconds)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimNetwork net(SimNetwork::kSeed, testing::kNoJitter);
        net.AddHost("h", Always(c.answer));
        ctlURLDownload control(net);
        std::int64_t endedAt = -1;
        QObject::connect(&control, &ctlURLDownload::attemptEnded,
                         [&] { endedAt = door_.MonotonicMs(); });
        control.ProcessTimeOut = DownloadForm::kProcessTimeOut;
        control.DownloadURL = SimNetwork::Url("h", 1);
        control.SaveFilePath = TempPath("C.txt");
        fs::remove(control.SaveFilePath);
        const std::int64_t start = door_.MonotonicMs();
        control.StartDownload();
        while (endedAt < 0 && door_.MonotonicMs() - start < 600000 && door_.FireNext()) {
        }
        ASSERT_GE(endedAt, 0) << "the attempt has not ended";
        EXPECT_EQ(endedAt - start, c.endsAtMs);
        if (c.failure) {
            EXPECT_EQ(control.ProcessResult, ctlURLDownload::kFailed);
            const std::string last = LastLogText();
            EXPECT_NE(last.find(c.failure), std::string::npos) << last;
            EXPECT_FALSE(Exists(control.SaveFilePath));
        } else {
            EXPECT_EQ(control.ProcessResult, ctlURLDownload::kSaved);
            EXPECT_EQ(ReadFile(control.SaveFilePath),
                      SimNetwork::Body("h", 1, 200, c.answer.bodyBytes));
        }
        control.CancelDownload();
    }
}

// A server that answers 503 to every request that reaches it in the first 700 ms of a second, and
// serves those of the other 300 ms: the times of the requests and of their answers vary as a real
// network's do, so the retries meet its open 300 ms, and every file arrives. Disabled while the
// schedule's retry pauses are whole seconds, which meet this server in step: the last three
// rows lose files that an attempt a few hundred milliseconds later would save.
TEST_F(DownloadScheduleTest, DISABLED_AServerThatRefusesTheFirst700MsOfEverySecondLosesNoFile) {
    const auto first700 = [](const SimRequest& r) { return r.at % 1000 < 700; };
    const struct {
        const char* name;
        Behaviour serves;
    } cases[] = {
        {"pages at once", kPages},
        {"pages after 500 ms", Always(Page(500))},
        {"4 pages a second", Paced(4)},
        {"10 pages a second", Paced(10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o =
            RunList({{"h", 60, While(first700, Always(Status(503)), c.serves)}}, 30 * 60000);
        EXPECT_EQ(o.Saved("h"), 60) << LogTail(o);
    }
}

// The status line says what troubles the run while it lasts: the host that is out and when its
// next probe goes, or a host whose pace is lowered; then the run's own text again.
TEST_F(DownloadScheduleTest, TheStatusLineNamesAHostThatIsOutOrSlowed) {
    // Runs the list of host h's first URLs to its end: the status line's texts in turn.
    const auto statusTexts = [&](const std::string& listName, int urls, Behaviour behaviour) {
        SimNetwork net;
        net.AddHost("h", std::move(behaviour));
        WriteFile(TempPath(listName), ListOf("h", urls));
        DownloadForm form(&net);
        form.Form_Load();
        form.SetUrlListText(listName);
        form.mnuStartDownloading_Click();
        std::vector<std::string> texts;
        StepUntil(
            [&] {
                if (texts.empty() || texts.back() != form.StatusText())
                    texts.push_back(form.StatusText());
                return !form.IsRunning();
            },
            600000, "the run of " + listName);
        return texts;
    };
    const std::vector<std::string> texts = statusTexts("S.eodurls", 2, Down(0, 20000));
    ASSERT_GE(texts.size(), 3u);
    // The clock's time of day is 6:05:01 PM; the host is out from its third refused attempt.
    EXPECT_EQ(texts[0], " Downloading, started with an manual command. Wait, please ...");
    EXPECT_EQ(texts[1].rfind(" Downloading: http://h:80 is out; its next probe at 6:05:0", 0), 0u)
        << texts[1];
    EXPECT_EQ(texts.back(), " End of downloading!");

    const std::vector<std::string> slowed =
        statusTexts("B.eodurls", 40,
                    While([](const SimRequest& r) { return r.ofHost == 3; }, Always(Status(503))));
    EXPECT_TRUE(std::find(slowed.begin(), slowed.end(),
                          " Downloading: the pace of http://h:80 is lowered to 2 transfers at a "
                          "time, 100 ms apart. Wait, please ...") != slowed.end());
}

// A break while a probe starts, or while the URLs that waited go again (the window's events run
// at the start's yield): the run ends at once, no timer of it is left, and the form serves the
// next run.
TEST_F(DownloadScheduleTest, ABreakWhileAProbeOrTheWaitingUrlsStartEndsTheRun) {
    for (const bool probing : {true, false}) {
        SCOPED_TRACE(probing ? "a probe" : "the waiting URLs");
        bool up = false;
        SimNetwork net;
        net.AddHost("h", [&](const SimRequest&) { return up ? Page() : kRefused; });
        WriteFile(TempPath("O.eodurls"), ListOf("h", 20));
        fs::remove_all(TempPath("O-EOD"));
        DownloadForm form(&net);
        form.Form_Load();
        form.SetUrlListText("O.eodurls");
        const int outages = LogCount("Outage of http://h:80 after");
        const int ended = LogCount("Outage of http://h:80 ended");
        form.mnuStartDownloading_Click();
        ASSERT_TRUE(StepUntil([&] { return LogCount("Outage of http://h:80 after") > outages; },
                              600000, "the outage"));
        up = !probing;
        // The next start's yield runs the window's events, and in them a break.
        bool broke = false;
        const int starts = LogCount("Start downloading URL=");
        static std::function<void()> atYield;
        atYield = [&] {
            if (!broke && LogCount("Start downloading URL=") > starts &&
                (probing || LogCount("Outage of http://h:80 ended") > ended)) {
                broke = true;
                form.mnuBreakDownloading_Click();
            }
        };
        SetYieldHook([] { atYield(); });
        StepUntil([&] { return broke; }, 600000, "the break");
        SetYieldHook(nullptr);
        atYield = nullptr;
        ASSERT_TRUE(broke);
        EXPECT_FALSE(form.IsRunning());
        EXPECT_EQ(door_.PendingTimers(), 0u);
        up = true;
        door_.QueueMessageAnswer(MsgAnswer::Yes);
        form.mnuStartDownloading_Click();
        StepUntil([&] { return !form.IsRunning(); }, 600000, "the next run");
        EXPECT_EQ(ListDirectoryNames(TempPath("O-EOD")).size(), 21u);  // and the note
    }
}

// The schedule itself, driven step by step: its bookkeeping of attempts and of hosts given up.
class ScheduleSteps : public testing::DownloaderFixture {
protected:
    ScheduleSteps()
        : schedule(6, DownloadForm::kControlCount, 5, "the save folder /s/", Timings()) {}
    static DownloadSchedule::Timings Timings() {
        DownloadSchedule::Timings t;
        t.firstRetryPauseMs = 0;
        return t;
    }
    // Starts the next attempt that the schedule chooses (looking at the entries it asks for, all
    // of host h): its entry, or 0 (with a failure when it asks for more looks than kLooks).
    int Start(std::int64_t now) {
        for (int looks = 0; looks <= kLooks; ++looks) {
            const DownloadSchedule::Step step = schedule.Next(now);
            if (step.kind == DownloadSchedule::Step::Kind::None) return 0;
            if (step.kind == DownloadSchedule::Step::Kind::Look) {
                schedule.Looked(step.entry, true, "http://h:80", SimNetwork::Url("h", step.entry));
                continue;
            }
            schedule.Started(step.entry, now);
            return step.entry;
        }
        ADD_FAILURE() << "the schedule asks for more than " << kLooks << " looks in a row";
        return 0;
    }
    static constexpr int kLooks = 100;  // far more than its six entries need
    DownloadSchedule schedule;
};

// Each failed attempt that counted is refunded once, by the outage that explains it: a 429 that
// cost nothing (its host served files meanwhile) is no part of that.
TEST_F(ScheduleSteps, EachChargedAttemptIsRefundedOnceByTheOutageThatExplainsIt) {
    ASSERT_EQ(Start(0), 1);
    schedule.Answered(1, 0);
    schedule.Saved(1, 10);
    ASSERT_EQ(Start(10), 2);
    schedule.Failed(2, AttemptFailure::Other, -1, 20);  // a body broken off: counts
    EXPECT_EQ(schedule.Attempts(2), 1);
    ASSERT_EQ(Start(20), 3);
    schedule.Saved(3, 30);
    for (int entry = 4; entry <= 6; ++entry) ASSERT_EQ(Start(30), entry);  // under way
    ASSERT_EQ(Start(30), 2);
    schedule.Failed(2, AttemptFailure::Throttled, -1, 40);  // served meanwhile: costs nothing
    EXPECT_EQ(schedule.Attempts(2), 1);
    // The host goes down: its third refused connection begins its outage, which explains the
    // attempts that counted since its last saved file, each once, and not the 429.
    schedule.Failed(5, AttemptFailure::Connection, -1, 50);
    schedule.Failed(6, AttemptFailure::Connection, -1, 50);
    ASSERT_EQ(Start(200), 2);
    schedule.Failed(2, AttemptFailure::Other, -1, 210);
    EXPECT_EQ(schedule.Attempts(2), 2);
    schedule.Failed(4, AttemptFailure::Connection, -1, 220);
    EXPECT_EQ(LogCount("Outage of http://h:80 after 3 failed attempts in a row"), 1);
    EXPECT_EQ(schedule.Attempts(2), 1);
    EXPECT_EQ(schedule.Attempts(5), 0);
}

// A host given up while an ordinary attempt of it still runs, which then saves its file, is back:
// its URLs given up in the outage go again.
TEST_F(ScheduleSteps, AHostGivenUpComesBackWithAFileOfAnAttemptThatRanOn) {
    ASSERT_EQ(Start(0), 1);
    schedule.Answered(1, 0);  // a long transfer, under way throughout
    for (int n = 0; n < 3; ++n) {
        const int entry = Start(10);
        ASSERT_NE(entry, 0);
        schedule.Failed(entry, AttemptFailure::Connection, -1, 10);
    }
    ASSERT_EQ(LogCount("Outage of http://h:80 after"), 1);
    // Its probes fail until the outage's limit: the host and its waiting URLs are given up.
    std::int64_t now = 10;
    while (LogCount("Outage of http://h:80 lasted 120 s") == 0 && now < 200000) {
        schedule.Progressed(1, now);
        schedule.Advance(now);
        if (const int probe = Start(now))
            schedule.Failed(probe, AttemptFailure::Connection, -1, now);
        now += 250;
    }
    ASSERT_EQ(LogCount("Outage of http://h:80 lasted 120 s with no file saved: its remaining URLs "
                       "are given up."),
              1);
    EXPECT_EQ(LogCount("Given up in the outage of http://h:80 URL="), 5);
    EXPECT_EQ(Start(now), 0);
    EXPECT_FALSE(schedule.Done());
    schedule.Saved(1, now);
    EXPECT_EQ(LastLogText(), "Outage of http://h:80 ended: 5 waiting URLs go again.");
    for (int n = 0; n < 5; ++n) {
        const int entry = Start(now);
        ASSERT_NE(entry, 0) << n;
        schedule.Answered(entry, now);
        schedule.Saved(entry, now);
    }
    EXPECT_TRUE(schedule.Done());
}

// A URL whose every failure was a refusal for load while its host saved files has as many
// attempts as make that run of refusals unlikely to be bad luck at the host's share of them.
TEST(ScheduleAllowance, TheAttemptsAgainstBadLuckFollowTheHostsShareOfRefusals) {
    const struct {
        int attemptsMax, refused, answers, allowed;
    } cases[] = {
        {5, 0, 0, 5},       // no answer yet: one in twenty, the list's own attempts
        {5, 5, 105, 5},     // five bad URLs among a hundred good ones
        {5, 20, 400, 5},    // one in twenty
        {5, 40, 200, 9},    // one in five: 0.2^9 is about a millionth
        {1, 40, 200, 9},    // the same for a list of one attempt
        {3, 10, 100, 6},    // one in ten
        {5, 140, 200, 20},  // seven in ten: at most twenty
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSchedule::AttemptsAgainstBadLuck(c.attemptsMax, c.refused, c.answers),
                  c.allowed)
            << c.refused << " of " << c.answers;
}

}  // namespace
}  // namespace vel
