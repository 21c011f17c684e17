// The download run's schedule on a simulated network and clock: the real download window and
// controls, whose transfers a simulated network stands in for, on the scripted door's clock and
// timers, with answers whose times carry a seeded jitter and files written on the test's thread
// after the time a writer takes. A table of named scenarios (hosts that fail, flap, shed load,
// err at random, stall, drip or never answer, a save folder that fills up), and a seeded sweep of
// random host behaviours that checks what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
#include "HostPace.h"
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
    std::vector<std::string> status;            // the status line's texts in turn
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
    // kRequestsPerUrl for each URL and kProbesPerHost for each host. Checks what every run
    // shows: each URL saved with a 200's body or named given up, one given up and saved later
    // named as going again, and no attempt beyond those allowed.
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
        std::vector<std::string> status;
        while (form.IsRunning()) {
            if (status.empty() || status.back() != form.StatusText())
                status.push_back(form.StatusText());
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
        run.status = std::move(status);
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
        // A URL given up and saved later said that it went again.
        std::map<std::string, bool> givenUp;
        for (const std::string& line : run.log) {
            const std::size_t url = line.find("URL=");
            if (url == std::string::npos) continue;
            const std::string name = line.substr(url + 4);
            if (line.rfind("Given up", 0) == 0) givenUp[name] = true;
            if (line.rfind("Goes again", 0) == 0) givenUp[name] = false;
            if (line.find(" Saved URL=") != std::string::npos) {
                EXPECT_FALSE(givenUp[name]) << name << " saved after it was given up";
            }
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
        {"a list of one URL whose host answers 503 for 60 s: out once it refused five times and "
         "served nothing for 10 s",
         {{"h", 1, While(During(0, 60000), Always(Status(503)))}},
         1,
         80000},
        {"URLs given up by their one attempt go again when an outage explains it",
         {{"h", 20, Down(1000, 5000, Paced(4))}},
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
             EXPECT_EQ(o.Lines("Outage of http://h:80 after 1 failed attempt (no connection; the "
                               "host never answered)"),
                       1);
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
        {"five URLs that always answer 503 at the head of a list of 105 at 30 a second",
         {{"h", 105, ForUrls([](int n) { return n <= 5; }, Always(Status(503)), Paced(30))}},
         100,
         90000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 8000);
             EXPECT_EQ(o.Lines("Given up after attempt"), 5);
             EXPECT_EQ(o.Lines("Outage of"), 0);
         }},
        {"every twentieth URL of 400 at 30 a second always answers 503, the last one too",
         {{"h", 400, ForUrls([](int n) { return n % 20 == 0; }, Always(Status(503)), Paced(30))}},
         380,
         90000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Given up after attempt"), 20);
             EXPECT_EQ(o.Lines("Outage of"), 0);
         }},
        {"503 with Retry-After: 2 from 1 s to 49 s, 14 URLs at 10 a second: maintenance near the "
         "end of the list costs no file",
         {{"h", 14, While(During(1000, 49000), Always(Status(503, "2")), Paced(10))}},
         14,
         60000},
        {"URLs whose answers break off pause without holding a control",
         {{"h", 45, ForUrls([](int n) { return n <= 5; }, Always(kBroken), Paced(8))}},
         40,
         30000,
         [](const Outcome& o) {
             EXPECT_LE(o.LastSaved("h"), 7000);
             // A failed URL goes again behind the URLs that have not failed, after a pause near
             // 1 s, then 2, 4 and 8 s (each between three and five quarters of it), a different
             // pause for each URL.
             std::map<int, std::vector<std::int64_t>> times;
             for (const SimServed& r : o.requests)
                 if (r.n <= 5) times[r.n].push_back(r.at);
             std::set<std::int64_t> firstPauses;
             for (const auto& [n, at] : times) {
                 ASSERT_EQ(at.size(), 5u) << n;
                 for (size_t i = 2; i < at.size(); ++i) {
                     const std::int64_t pause = std::int64_t{1000} << (i - 1);
                     EXPECT_GE(at[i] - at[i - 1], pause * 3 / 4) << n << " " << i;
                     EXPECT_LE(at[i] - at[i - 1], pause * 5 / 4 + 500) << n << " " << i;
                 }
                 firstPauses.insert((at[2] - at[1]) / 50);
             }
             EXPECT_GE(firstPauses.size(), 3u);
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
             // The way down from the full pace, its test and the test of its floor refuse some.
             EXPECT_LE(o.Requests([](const SimServed& r) { return r.status == 429; }), 40);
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
             // The pace was lowered for the rate limit, after it was full again.
             const auto lastFull = std::find_if(o.log.rbegin(), o.log.rend(), [](auto& l) {
                 return l.find(" back to full.") != std::string::npos ||
                        l.find(" stays full") != std::string::npos;
             });
             EXPECT_TRUE(std::any_of(o.log.rbegin(), lastFull, [](auto& l) {
                 return l.find(" lowered (it sheds load)") != std::string::npos;
             }));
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
             // w's attempt started last of the five that hold every control.
             EXPECT_EQ(o.Lines("Stopped to free a control for another host, to go again later: "
                               "URL=http://w/p/1"),
                       1);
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
        {"a save folder that is full for 40 s, its host answering 503 to one request in five",
         {{"h", 30, RandomShare(0.2, 6, 503, Paced(4))}},
         30,
         60000,
         [](const Outcome& o) {
             EXPECT_EQ(o.Lines("Outage of the save folder "), 2);
             // Its answers that came whole show that the host serves, though none is saved.
             EXPECT_EQ(o.Lines("Outage of http://h:80"), 0);
             // Meanwhile only its probes go, one in each slot of 1, 1, 2, 2 and then 4 s.
             EXPECT_LE(o.Requests([](const SimServed& r) { return r.at >= 2000 && r.at < 40000; }), 12);
         },
         {.fullDiskUntilMs = 40000}},
        {"a save folder full for 10 s while its one host is down from 2 s to 40 s",
         {{"h", 30, Down(2000, 40000, Paced(4))}},
         30,
         70000,
         [](const Outcome& o) {
             // The host's own probes are held while the folder is out: only the folder's go, one
             // in each of its slots.
             EXPECT_LE(o.Requests([](const SimServed& r) { return r.at >= 2000 && r.at < 40000; }),
                       13);
         },
         {.fullDiskUntilMs = 10000}},
        {"a save folder full for 10 s whose probe meets a 503 with Retry-After: 5",
         {{"h", 20, While(During(1000, 3000), Always(Status(503, "5")), Paced(4))}},
         20,
         40000,
         [](const Outcome& o) {
             NoRequestWithin(5000)(o);
             // The status line says so while the folder's probe waits for the host's pause.
             EXPECT_TRUE(std::any_of(o.status.begin(), o.status.end(), [](const std::string& t) {
                 return t.rfind(" Downloading: the save folder ", 0) == 0 &&
                        t.find(" is out; its probe is due. Wait, please ...") != std::string::npos;
             }));
         },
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

// A seeded sweep of random host behaviours, drawn in combination, that checks on every run what
// the README promises. Three kinds of list, by the seed:
// - pace: one host that limits its rate (429 or 503), with a random share of refusals on top (a
//   limiter before a bad backend), or only the random share: no file is lost, the rate is met
//   within 1.5 times its ideal (the rate less the share) and a little more, and a host that
//   limits its rate is never taken for one that refuses at random;
// - recoverable trouble: one host that refuses a random share and is also out for a while,
//   flaps, goes into maintenance with Retry-After near the end of its list, or sits behind a save
//   folder that is full for a while, none of it for two minutes: no file is lost;
// - a crowd: a healthy host beside one to six hosts in trouble (never answering, closing each
//   request after seconds, refusing, unknown, slow to resolve, limited, stalling, out for a while,
//   in maintenance), or up to thirty hosts that close each request after seconds, or a save folder
//   that stays full under several hosts: the healthy host saves every file within twice its time
//   alone and a little more, the hosts whose trouble ends within two minutes lose nothing, and
//   a host that never answers has one attempt at a time.
// Always: the run ends within its bound with every URL saved or named given up, a URL given up
// and saved later says that it went again, every file is a 200's body, and no URL is tried beyond
// its attempts (RunList). A failure names its seed; VELLICOR_SWEEP_SEEDS widens the sweep.
struct SweepHost {
    Host host;
    bool mustSaveAll = false;     // its trouble ends within two minutes, or it has none
    std::int64_t troubleEnd = 0;  // when its trouble ends (0: none, or for ever)
};
struct SweepList {
    std::string kind;
    std::string what;  // the behaviours drawn, for a failure's message
    std::vector<SweepHost> hosts;
    RunOptions run;
    std::int64_t boundMs = 0;       // the run has ended by then
    std::int64_t lastSavedMs = -1;  // the last file of host "h" by then (-1: not checked)
    double limitedShare = -1;       // host "h" limits its rate, this share refused on top
};

// A rate limit of `perSecond` (refusing with `status`) before a backend that answers `randomStatus`
// to a seeded share of the requests it takes.
Behaviour LimitedWithRandom(double perSecond, int status, double share, unsigned seed,
                            int randomStatus) {
    return [limit = testing::RateLimit(perSecond), random = testing::RandomShare(share, seed),
            status, randomStatus](const SimRequest& r) {
        if (limit(r.at)) return Status(status);
        return random(r.at) ? Status(randomStatus) : Page();
    };
}
// A host whose name takes `resolveMs` to resolve for its first request, then paced.
Behaviour SlowToResolve(std::int64_t resolveMs, double perSecond) {
    return [first = std::make_shared<bool>(true), paced = Paced(perSecond),
            resolveMs](const SimRequest& r) {
        SimAnswer a = paced(r);
        if (*first) a.headAfterMs += resolveMs;
        *first = false;
        return a;
    };
}
// Takes each connection and closes it after `ms` with no answer.
Behaviour ClosesAfter(std::int64_t ms) {
    return Always(Answer([&](SimAnswer& a) {
        a.kind = SimAnswer::Kind::Refused;
        a.headAfterMs = ms;
    }));
}

SweepList DrawSweepList(unsigned seed) {
    std::mt19937 random(seed);
    const auto uniform = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const auto pick = [&](std::initializer_list<int> statuses) {
        return *(statuses.begin() + uniform(0, static_cast<int>(statuses.size()) - 1));
    };
    SweepList list;
    const int kind = static_cast<int>(seed % 3);
    if (kind == 0) {
        list.kind = "pace";
        const int urls = uniform(20, 150);
        const double share = uniform(0, 1) ? 0 : uniform(5, 60) / 100.0;
        const int randomStatus = pick({503, 502, 500, 408});
        const std::string random =
            std::to_string(static_cast<int>(share * 100)) + " % " + std::to_string(randomStatus);
        if (uniform(0, 3) == 0 && share > 0) {
            list.hosts.push_back({{"h", urls, RandomShare(share, seed, randomStatus)}, true});
            list.lastSavedMs = 30000 + urls * 100;
            list.what = std::to_string(urls) + " URLs, " + random;
        } else {
            const double rate = uniform(1, 20);
            const int status = pick({429, 503});
            list.limitedShare = share;
            list.hosts.push_back(
                {{"h", urls, LimitedWithRandom(rate, status, share, seed, randomStatus)}, true});
            list.what = std::to_string(urls) + " URLs, " + std::to_string(static_cast<int>(rate)) +
                        " a second (" + std::to_string(status) + "), " + random;
            // The time to find the limit, and 1.5 times the ideal (2.5 times where more than 40 %
            // are refused at random: so many take longer to tell from the limit's).
            list.lastSavedMs = 20000 + static_cast<std::int64_t>((share > 0.4 ? 2.5 : 1.5) * urls *
                                                                 1000 / (rate * (1 - share)));
        }
        list.boundMs = list.lastSavedMs + 60000;
        return list;
    }
    if (kind == 1) {
        list.kind = "recoverable";
        const int urls = uniform(30, 150);
        const double pace = uniform(10, 60);
        const double share = uniform(0, 60) / 100.0;
        const Behaviour serving = RandomShare(share, seed, pick({503, 502, 500}), Paced(pace));
        const std::int64_t alone = static_cast<std::int64_t>(urls * 1000 / pace);
        const std::int64_t from = uniform(0, static_cast<int>(alone / 1000)) * 1000;
        const std::int64_t to = from + uniform(1, 100) * 1000;
        Behaviour b;
        switch (uniform(0, 3)) {
            case 0:
                b = Down(from, to, serving);
                break;
            case 1:
                b = Flapping(uniform(1, 10) * 1000, uniform(1, 10) * 1000, to, serving);
                break;
            case 2:  // maintenance near the end of the list
                b = While(During(std::max<std::int64_t>(alone - 2000, 0), to + alone),
                          Always(Status(503, pick({2, 5}) == 2 ? "2" : "5")), serving);
                break;
            default:
                list.run.fullDiskUntilMs = to - from;
                b = serving;
        }
        list.hosts.push_back({{"h", urls, b}, true, to + alone});
        list.boundMs = to + alone + 240000;
        return list;
    }
    list.kind = "crowd";
    const int urls = uniform(20, 120);
    const double pace = uniform(10, 100);
    const std::int64_t alone = static_cast<std::int64_t>(urls * 1000 / pace);
    list.hosts.push_back({{"h", urls, Paced(pace)}, true});
    list.run.interleaved = uniform(0, 1) == 1;
    list.what = std::to_string(urls) + " URLs at " + std::to_string(static_cast<int>(pace)) +
                " a second beside";
    const auto beside = [&](const std::string& what) { list.what += " " + what + ","; };
    std::int64_t troubleEnd = 0;
    std::int64_t stalling = 0;
    const int shape = uniform(0, 9);
    if (shape == 0) {
        // Many hosts that take each request and close it after seconds.
        const int many = uniform(10, 30);
        beside(std::to_string(many) + " hosts closing after 5 s");
        for (int k = 0; k < many; ++k)
            list.hosts.push_back({{"c" + std::to_string(k), uniform(1, 5), ClosesAfter(5000)}});
        list.run.interleaved = true;
    } else if (shape == 1) {
        // A save folder that stays full under several hosts: every URL is given up and named.
        for (int k = 0; k < uniform(2, 4); ++k)
            list.hosts.push_back({{"f" + std::to_string(k), uniform(10, 60), Paced(pace)}});
        list.hosts.front().mustSaveAll = false;
        beside("a save folder that stays full");
        list.run.fullDiskUntilMs = kForEver;
        list.boundMs = 200000;
        return list;
    } else {
        for (int k = uniform(1, 6); k > 0; --k) {
            const std::string name = "x" + std::to_string(k);
            const int n = uniform(1, 40);
            const double p = uniform(5, 60);
            const std::int64_t from = uniform(0, 30) * 1000;
            const std::int64_t to = from + uniform(1, 100) * 1000;
            const std::int64_t hostAlone = static_cast<std::int64_t>(n * 1000 / p);
            // A host that serves slowly is no host in trouble: it takes its turns of the list, and
            // the healthy host's time is not its time alone beside it.
            const int behaviour = uniform(0, 8);
            switch (behaviour) {
                case 0:
                    list.hosts.push_back({{name, n, Always(kSilent)}});
                    break;
                case 1:
                    list.hosts.push_back({{name, n, ClosesAfter(uniform(1, 10) * 1000)}});
                    break;
                case 2:
                    list.hosts.push_back({{name, n, Always(kRefused)}});
                    break;
                case 3:
                    list.hosts.push_back(
                        {{name, n, SlowToResolve(uniform(5, 20) * 1000, p)}, true});
                    break;
                case 4: {
                    const double rate = uniform(1, 20);
                    list.hosts.push_back(
                        {{name, n,
                          LimitedWithRandom(rate, pick({429, 503}), uniform(0, 40) / 100.0, seed,
                                            pick({503, 502, 500}))},
                         true});
                    troubleEnd = std::max<std::int64_t>(troubleEnd, 3 * n * 1000 / rate);
                    break;
                }
                case 5: {
                    // Each URL that stalls pays its attempts of 20 s and more, four at a time.
                    const int m = uniform(2, 6);
                    list.hosts.push_back({{name, n,
                                           ForUrls([m](int u) { return u % m == 0; },
                                                   Always(kStalledBody), Paced(p))}});
                    stalling += n / m * 5 * 25000 / 4;
                    break;
                }
                case 6:
                    list.hosts.push_back({{name, n, Down(from, to, Paced(p))}, true, to});
                    troubleEnd = std::max(troubleEnd, to + hostAlone);
                    break;
                case 7:
                    list.hosts.push_back(
                        {{name, n, While(During(from, to), Always(Status(503, "2")), Paced(p))},
                         true,
                         to});
                    troubleEnd = std::max(troubleEnd, to + hostAlone);
                    break;
                default:
                    list.hosts.push_back({{name, n, Always(Status(pick({503, 429})))}});
            }
            static const char* const kBehaviours[] = {
                "silent",   "closing",      "refusing",       "slow to resolve",         "limited",
                "stalling", "down a while", "in maintenance", "always refusing for load"};
            beside(name + " " + kBehaviours[behaviour] + " (" + std::to_string(n) + " URLs)");
        }
    }
    list.lastSavedMs = 2 * alone + 25000;
    list.boundMs = troubleEnd + stalling + 2 * alone + 420000;
    return list;
}

class DownloadScheduleSweep : public DownloadScheduleTest {
protected:
    // Runs the lists of the seeds from `first` to `last` (or the first seeds that
    // VELLICOR_SWEEP_SEEDS names, from the first of this part) and checks each.
    void Sweep(unsigned first, unsigned last) {
        if (const char* seeds = std::getenv("VELLICOR_SWEEP_SEEDS")) {
            const unsigned all = static_cast<unsigned>(std::strtoul(seeds, nullptr, 10));
            first = (first - 1) * all / kSweepSeeds + 1;
            last = last * all / kSweepSeeds;
        }
        for (unsigned seed = first; seed <= last; ++seed) {
            const SweepList list = DrawSweepList(seed);
            const int failuresBefore = ::testing::UnitTest::GetInstance()
                                           ->current_test_info()
                                           ->result()
                                           ->total_part_count();
            SCOPED_TRACE("seed " + std::to_string(seed) + " (" + list.kind + ": " + list.what +
                         ")");
            std::vector<Host> hosts;
            for (const SweepHost& h : list.hosts) hosts.push_back(h.host);
            const Outcome o = RunList(hosts, list.boundMs, list.run);
            for (const SweepHost& h : list.hosts) {
                if (h.mustSaveAll) {
                    EXPECT_EQ(o.Saved(h.host.name), h.host.urls) << h.host.name << "\n"
                                                                 << LogTail(o);
                }
                // A host that never answers has one attempt at a time, probes too.
                const auto of = [&](const SimServed& r) { return r.host == h.host.name; };
                if (o.Requests([&](const SimServed& r) { return of(r) && r.status > 0; }) > 0)
                    continue;
                for (const SimServed& r : o.requests) {
                    if (!of(r)) continue;
                    const int underWay = o.Requests([&](const SimServed& q) {
                        return of(q) && q.at <= r.at && (q.endedAt < 0 || q.endedAt > r.at);
                    });
                    EXPECT_EQ(underWay, 1) << h.host.name << " at " << r.at;
                }
            }
            // A host that limits its rate is judged to refuse at random only where its full pace
            // refused no more than the random share and twice its chance over a test.
            if (list.limitedShare >= 0) {
                const double p = list.limitedShare;
                const double most =
                    100 * (p + 2 * std::sqrt(p * (1 - p) / HostPace::kJudgedAnswers));
                for (const std::string& line : o.log) {
                    const std::size_t at = line.find("do not fall as its pace falls");
                    if (at == std::string::npos) continue;
                    const std::size_t full = line.find("its refusals (");
                    ASSERT_NE(full, std::string::npos) << line;
                    EXPECT_LE(std::atoi(line.c_str() + full + 14), most) << line << "\n"
                                                                         << LogTail(o);
                }
            }
            if (list.lastSavedMs >= 0) {
                EXPECT_LE(o.LastSaved("h"), list.lastSavedMs) << LogTail(o);
            }
            // The first seed that fails is enough to tell.
            if (::testing::UnitTest::GetInstance()
                    ->current_test_info()
                    ->result()
                    ->total_part_count() > failuresBefore)
                break;
        }
    }
    static constexpr unsigned kSweepSeeds = 1000;
};

TEST_F(DownloadScheduleSweep, Seeds1To125) {
    Sweep(1, 125);
}
TEST_F(DownloadScheduleSweep, Seeds126To250) {
    Sweep(126, 250);
}
TEST_F(DownloadScheduleSweep, Seeds251To375) {
    Sweep(251, 375);
}
TEST_F(DownloadScheduleSweep, Seeds376To500) {
    Sweep(376, 500);
}
TEST_F(DownloadScheduleSweep, Seeds501To625) {
    Sweep(501, 625);
}
TEST_F(DownloadScheduleSweep, Seeds626To750) {
    Sweep(626, 750);
}
TEST_F(DownloadScheduleSweep, Seeds751To875) {
    Sweep(751, 875);
}
TEST_F(DownloadScheduleSweep, Seeds876To1000) {
    Sweep(876, 1000);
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
// network's do, and the pauses before retries vary, so the retries meet its open 300 ms, and
// every file arrives.
TEST_F(DownloadScheduleTest, AServerThatRefusesTheFirst700MsOfEverySecondLosesNoFile) {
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
    // The clock's time of day is 6:05:01 PM; the host, which never answered, is out from its
    // first refused attempt; then its probes go, each named while it is under way.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) {
                               return t.rfind(
                                          " Downloading: http://h:80 is out; its next probe "
                                          "at 6:05:0",
                                          0) == 0;
                           }),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        " Downloading: http://h:80 is out; a probe of it is under way. Wait, "
                        "please ..."),
              texts.end());
    EXPECT_EQ(texts.back().rfind(" End of downloading!", 0), 0u) << texts.back();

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
    schedule.Answered(1, 0, true);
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
    EXPECT_EQ(LogCount("Outage of http://h:80 after 3 failed attempts in a row (the last: no "
                       "connection): its URLs wait while one of them is tried at growing "
                       "intervals."),
              1);
    EXPECT_EQ(schedule.Attempts(2), 1);
    EXPECT_EQ(schedule.Attempts(5), 0);
}

// A failure that an outage explains changes nothing of its URL's record: a URL whose probe
// failed is allowed, once the outage has ended, what it was allowed before.
TEST_F(ScheduleSteps, AFailureThatAnOutageExplainsChangesNothingOfItsUrlsRecord) {
    ASSERT_EQ(Start(0), 1);
    schedule.Answered(1, 0, true);
    schedule.Saved(1, 10);
    for (int entry = 2; entry <= 4; ++entry) ASSERT_EQ(Start(10), entry);
    for (int entry = 2; entry <= 4; ++entry)
        schedule.Failed(entry, AttemptFailure::Connection, -1, 20);
    ASSERT_EQ(LogCount("Outage of http://h:80 after 3"), 1);
    std::int64_t now = 20;
    const auto probe = [&] {
        int entry = 0;
        for (; entry == 0 && now < 20000; now += 50) entry = Start(now);
        return entry;
    };
    const int failing = probe();
    ASSERT_NE(failing, 0);
    const int attempts = schedule.Attempts(failing);
    const int allowed = schedule.Allowed(failing);
    schedule.Failed(failing, AttemptFailure::Connection, -1, now);
    const int saving = probe();
    ASSERT_NE(saving, 0);
    schedule.Answered(saving, now, true);
    schedule.Saved(saving, now);
    ASSERT_EQ(LogCount("Outage of http://h:80 ended"), 1);
    EXPECT_EQ(schedule.Attempts(failing), attempts);
    EXPECT_EQ(schedule.Allowed(failing), allowed);
}

// A host given up while an ordinary attempt of it still runs, which then saves its file, is back:
// its URLs given up in the outage go again.
TEST_F(ScheduleSteps, AHostGivenUpComesBackWithAFileOfAnAttemptThatRanOn) {
    ASSERT_EQ(Start(0), 1);
    schedule.Answered(1, 0, true);  // a long transfer, under way throughout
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
    EXPECT_EQ(LogCount("Goes again after the outage of http://h:80: URL="), 5);
    for (int n = 0; n < 5; ++n) {
        const int entry = Start(now);
        ASSERT_NE(entry, 0) << n;
        schedule.Answered(entry, now, true);
        schedule.Saved(entry, now);
    }
    EXPECT_TRUE(schedule.Done());
}

// Once the save folder is given up, the entries not yet looked at are looked at and given up,
// each named, and the run ends.
TEST_F(ScheduleSteps, ASaveFolderGivenUpGivesUpTheEntriesNotYetLookedAt) {
    ASSERT_EQ(Start(0), 1);
    schedule.Answered(1, 0, true);
    schedule.Saved(1, 10);
    for (int entry = 2; entry <= 4; ++entry) ASSERT_EQ(Start(10), entry);  // 5 and 6 not looked at
    for (int entry = 2; entry <= 4; ++entry) schedule.Failed(entry, AttemptFailure::Saving, -1, 20);
    ASSERT_EQ(LogCount("Outage of the save folder /s/ after 3 files in a row"), 1);
    for (std::int64_t now = 20; !schedule.Done() && now < 200000; now += 250) {
        schedule.Advance(now);
        if (const int probe = Start(now)) schedule.Failed(probe, AttemptFailure::Saving, -1, now);
    }
    EXPECT_TRUE(schedule.Done());
    EXPECT_EQ(LogCount("Given up in the outage of the save folder /s/ URL="), 5);
}

// A URL whose every failure was a refusal for load while its host saved files has as many
// attempts as make that run of refusals unlikely to be bad luck at the host's share of them.
TEST(ScheduleAllowance, TheAttemptsAgainstBadLuckFollowTheHostsShareOfRefusals) {
    const struct {
        int attemptsMax, refused, answers, allowed;
    } cases[] = {
        {5, 0, 0, 9},       // no answer yet: one in twenty, taken a standard error high
        {5, 5, 105, 8},     // five bad URLs among a hundred good ones
        {5, 20, 400, 8},    // one in twenty
        {5, 40, 200, 14},   // one in five: a quarter, to the power 14, is about a billionth
        {1, 40, 200, 14},   // the same for a list of one attempt
        {3, 10, 100, 10},   // one in ten
        {5, 140, 200, 40},  // seven in ten: at most forty
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadSchedule::AttemptsAgainstBadLuck(c.attemptsMax, c.refused, c.answers),
                  c.allowed)
            << c.refused << " of " << c.answers;
}

}  // namespace
}  // namespace vel
