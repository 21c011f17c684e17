// The download run against the loopback server: dispatch over five controls, retries by
// list kind, break, quit and resume, lists of 0, 1 and 10000 URLs, refused lines, and the
// automatic run with its result file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "AppState.h"
#include "DownloadForm.h"
#include "DownloaderFixture.h"
#include "DownloaderState.h"
#include "FolderLock.h"
#include "TestHttpServer.h"
#include "TestNginx.h"
#include "WholeFile.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using testing::HttpBehaviour;
using testing::Page;
using testing::Stalled;
using testing::TestHttpServer;
using testing::TestNginx;

// An answer that breaks off after its first bytes: an attempt in error every time.
HttpBehaviour Broken() {
    HttpBehaviour b;
    b.body = "0123456789";
    b.truncateAt = 3;
    return b;
}

// The list entry "F<i>.csv=<folder><i>" of WriteList.
std::string NumberedEntry(int i, const std::string& folder) {
    const std::string n = std::to_string(i);
    std::string entry = "F";
    entry += n;
    entry += ".csv=";
    entry += folder;
    entry += n;
    return entry;
}

class DownloadRunTest : public testing::DownloaderFixture {
protected:
    void SetUp() override {
        DownloaderFixture::SetUp();
        form = std::make_unique<DownloadForm>();
        form->endProgram = [this](int status) { ended.push_back(status); };
    }
    void TearDown() override {
        form.reset();
        DownloaderFixture::TearDown();
    }
    // Writes a list in the program folder: each entry "name=path" becomes a line "SaveTo(name):"
    // with the server's URL of the path; other lines are written as they are.
    void WriteList(const std::string& listName, const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) {
            const size_t eq = l.find('=');
            if (eq != std::string::npos && l.rfind("SaveTo(", 0) != 0)
                text += "SaveTo(" + l.substr(0, eq) + "):" + server.Url(l.substr(eq + 1)) + "\r\n";
            else
                text += l + "\r\n";
        }
        WriteFile(TempPath(listName), text);
    }
    // Writes a list of `count` lines "SaveTo(<i>.html):" with the URL of prefix & i on the server.
    void WriteNumberedList(const std::string& listName, const TestHttpServer& on,
                           const std::string& prefix, int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "SaveTo(" + std::to_string(i) + ".html):" + on.Url(prefix + std::to_string(i)) +
                    "\r\n";
        WriteFile(TempPath(listName), text);
    }
    // The controls whose attempt is under way.
    int Busy() const {
        int n = 0;
        for (int c = 1; c <= DownloadForm::kControlCount; ++c)
            n += form->Control(c).ProcessResult == ctlURLDownload::kRunning;
        return n;
    }
    // Chooses the list in the window and starts a manual run; waits for its end while the
    // server keeps receiving requests, moving the door's clock on while no attempt is under way
    // (a URL's pause before its next attempt, a host's pace).
    bool RunManual(const std::string& listName) {
        form->Form_Load();
        form->SetUrlListText(listName);
        form->mnuStartDownloading_Click();
        while (form->IsRunning()) {
            if (!RunUntil([&] { return !form->IsRunning() || Busy() == 0; }, kHangGuardMs,
                          [&] { return server.Requests(); }))
                return false;
            QCoreApplication::processEvents();
            if (form->IsRunning() && Busy() == 0) door_.AdvanceMs(100);
        }
        return true;
    }
    // Sets up an automatic run of the list with a result file (and the save folder, if any).
    void PrepareAutomatic(const std::string& listName, const std::string& saveFolder = "",
                          const std::string& maxCount = "9999") {
        AutomationMode = 1;
        AutoRunMode = 1;
        AutomationListPath = TempPath(listName);
        AutomationSaveFolder = saveFolder;
        AutomationResultPath = TempPath("Run.dwnresult");
        AutomationMaxURLCount = maxCount;
        AutomationResultText = "ERROR";
    }
    bool RunAutomatic() {
        form->Form_Load();
        form->mnuStartDownloading_Click();
        return RunUntil([&] { return !ended.empty(); });
    }
    std::string Result() { return ReadFile(TempPath("Run.dwnresult")); }
    // The entries of a folder without the note file of the list.
    std::vector<std::string> Downloaded(const std::string& folder, const std::string& note) {
        std::vector<std::string> names;
        for (const auto& n : ListDirectoryNames(TempPath(folder)))
            if (n != note) names.push_back(n);
        return names;
    }

    TestHttpServer server;
    std::unique_ptr<DownloadForm> form;
    std::vector<int> ended;
};

TEST_F(DownloadRunTest, AListOfThreeLinesAndTwoCommentsDownloadsThree) {
    server.Route("/1", Page("one"));
    server.Route("/2", Page("two\r\n"));
    server.Route("/3", Page(""));
    WriteList("Daily.eodurls", {"; a comment", "A.csv=/1", "  saveto(B.csv):" + server.Url("/2"),
                                "* another", "C.csv=/3"});
    ASSERT_TRUE(RunManual("Daily.eodurls"));
    EXPECT_EQ(ReadFile(TempPath("Daily-EOD/A.csv")), "one");
    EXPECT_EQ(ReadFile(TempPath("Daily-EOD/B.csv")), "two\r\n");
    EXPECT_EQ(ReadFile(TempPath("Daily-EOD/C.csv")), "");
    EXPECT_EQ(ReadFile(TempPath("Daily-EOD/Daily.eodurls")),
              "New content of this folder was downloaded by using this list of URLs : \r\n" +
                  TempPath("Daily.eodurls") + "\r\n");
    EXPECT_EQ(LogCount("Start downloading URL="), 3);
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 3);
    EXPECT_EQ(form->StatusText(), " End of downloading!");
    EXPECT_EQ(door_.Beeps(), 1);
    // The three went to controls 1 to 3, numbered 1 to 3 of 3.
    EXPECT_EQ(form->Control(1).labUrlNum, "1 of\r\n     3");
    EXPECT_EQ(form->Control(3).labUrlNum, "3 of\r\n     3");
    EXPECT_EQ(form->Control(4).ProcessResult, 0);
    // Manual mode writes no result file.
    EXPECT_TRUE(ended.empty());
}

TEST_F(DownloadRunTest, AFailingUrlIsTriedAsOftenAsItsListKindAllows) {
    server.Route("/fail", Broken());
    WriteList("E.eodurls", {"X.csv=/fail"});
    ASSERT_TRUE(RunManual("E.eodurls"));
    EXPECT_EQ(server.RequestsFor("/fail"), 5);
    EXPECT_EQ(form->Control(1).PassCount, 5);
    EXPECT_EQ(form->Control(1).labAttempt, " 5/5");
    server.ResetCounts();
    WriteList("H.htmurls", {"X.html=/fail"});
    ASSERT_TRUE(RunManual("H.htmurls"));
    EXPECT_EQ(server.RequestsFor("/fail"), 3);
    // A list of neither kind, with the folder of an automatic run, tries once. Given up with
    // one log line: no file, and the run still ends with "OK".
    server.ResetCounts();
    WriteList("Plain.list", {"X.txt=/fail"});
    PrepareAutomatic("Plain.list", TempPath("Out/"));
    ASSERT_TRUE(RunAutomatic());
    EXPECT_EQ(server.RequestsFor("/fail"), 1);
    EXPECT_EQ(Downloaded("Out", "Plain.list"), std::vector<std::string>{});
    EXPECT_EQ(Result(), "OK\r\n");
    EXPECT_EQ(LogCount("Attempt="), 0);
    EXPECT_EQ(LogCount("Given up after attempt 5 URL=" + server.Url("/fail")), 1);
    EXPECT_EQ(LogCount("Given up after attempt 3 URL=" + server.Url("/fail")), 1);
    EXPECT_EQ(LogCount("Given up after attempt 1 URL=" + server.Url("/fail")), 1);
}

// A host whose answers are 429, 502, 503 or 504 is busy or down for the moment: such an answer
// is a failed attempt, tried again and never saved, where another status is content (a 500 page
// too, as it came).
TEST_F(DownloadRunTest, TransientStatusesAreFailedAttemptsAndNeverSaved) {
    for (const int status : {429, 502, 503, 504, 500}) {
        const std::string path = "/s" + std::to_string(status);
        server.Route(path, Page("the server's page", status));
        WriteList("T.eodurls", {"T.csv=" + path});
        fs::remove_all(TempPath("T-EOD"));
        ASSERT_TRUE(RunManual("T.eodurls")) << status;
        const bool content = status == 500;
        EXPECT_EQ(server.RequestsFor(path), content ? 1 : 5) << status;
        EXPECT_EQ(Exists(TempPath("T-EOD/T.csv")), content) << status;
        EXPECT_EQ(LogCount("Failed attempt 1 (HTTP " + std::to_string(status) + ") URL="),
                  content ? 0 : 1);
    }
}

// What the server of a scenario answered a request, and when (the door's clock).
struct Served {
    int url;  // the number of the URL in the list
    std::int64_t at;
    int status;            // 0: no answer (a dropped connection, a stall)
    bool arrival = false;  // only the request's arrival (its answer may come a tick later)
};

// A server whose behaviour follows the door's clock, and what the run must make of it.
struct Scenario {
    const char* name;
    int urls;  // "SaveTo(<n>.html):<server>/p/<n>", n = 1..urls
    // The answer to URL n at time t of the door's clock (a saved page holds "data").
    std::function<HttpBehaviour(int n, std::int64_t t)> answer;
    int saved;                  // the files that arrive
    std::int64_t endsWithinMs;  // the run has ended by then
    int perTick = 0;            // the server answers so many requests a tick (0: all at once)
    std::int64_t tickMs = 250;
    // Run at every tick with the time (the save folder's trouble).
    std::function<void(std::int64_t t)> atTick = nullptr;
    // Further checks: the answers, and when each file arrived (-1: never).
    std::function<void(const std::vector<Served>&, const std::vector<std::int64_t>&)> check =
        nullptr;
    Outages::Timings timings = {};
    bool oneAttempt = false;  // an automatic run of a plain list: one attempt per URL
};

HttpBehaviour Dropped() {
    HttpBehaviour b;
    b.closeWithoutAnswer = true;
    return b;
}

// A head, a few bytes, and nothing more.
HttpBehaviour StalledBody() {
    HttpBehaviour b = Page("data and more");
    b.stallAt = 4;
    return b;
}

HttpBehaviour Unavailable(const std::string& retryAfter = "") {
    HttpBehaviour b = Page("busy", 503);
    b.retryAfter = retryAfter;
    return b;
}

class DownloadScheduleTest : public DownloadRunTest {
protected:
    void SetUp() override {
        DownloadRunTest::SetUp();
        DownloadForm::SetFirstRetryPauseMs(DownloadForm::kFirstRetryPauseMs);
    }
    void TearDown() override {
        InjectFullDisk(false);
        server.SetRouter(nullptr);
        server.OnArrival(nullptr);
        DownloadForm::SetOutageTimings(Outages::Timings{});
        DownloadRunTest::TearDown();
    }
    // Lets the events of the clock's last step run out: every attempt under way has ended, or
    // waits at the server (held for a later tick, or stalled).
    bool Settle() {
        QCoreApplication::processEvents();
        return RunUntil([&] { return Busy() == server.InFlight(); });
    }
    std::string LogTail(size_t lines = 40) const {
        const std::vector<std::string> all = LogTexts();
        std::string tail;
        for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
            tail += all[i] + "\n";
        return tail;
    }
    // The log's entries since the scenario began.
    std::vector<std::string> ScenarioLog() const {
        const std::vector<std::string> all = LogTexts();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(logStart_),
                                        all.end());
    }
    void Run(const Scenario& s) {
        SCOPED_TRACE(s.name);
        logStart_ = LogTexts().size();
        InjectFullDisk(false);
        AutomationMode = 0;
        AutoRunMode = 0;
        DownloadForm::SetOutageTimings(s.timings);
        std::vector<Served> served;
        server.SetRouter([&](const std::string& path) -> std::optional<HttpBehaviour> {
            const int n = std::stoi(path.substr(3));
            HttpBehaviour b = s.answer(n, door_.MonotonicMs());
            served.push_back(
                {n, door_.MonotonicMs(), b.closeWithoutAnswer || b.stall ? 0 : b.status});
            return b;
        });
        server.OnArrival([&](const std::string& path) {
            served.push_back({std::stoi(path.substr(3)), door_.MonotonicMs(), 0, true});
        });
        server.AnswerPerTick(s.perTick);
        const std::string list = s.oneAttempt ? "O.list" : "O.eodurls";
        const std::string folder = s.oneAttempt ? TempPath("Out/") : TempPath("O-EOD/");
        WriteNumberedList(list, server, "/p/", s.urls);
        if (s.atTick) s.atTick(0);
        if (s.oneAttempt) {
            PrepareAutomatic(list, folder);
            form->Form_Load();
            form->mnuStartDownloading_Click();
        } else {
            form->Form_Load();
            form->SetUrlListText(list);
            form->mnuStartDownloading_Click();
        }
        std::vector<std::int64_t> savedAt(static_cast<size_t>(s.urls) + 1, -1);
        const auto file = [&](int n) { return folder + std::to_string(n) + ".html"; };
        std::int64_t t = 0;
        for (; form->IsRunning(); t += s.tickMs) {
            ASSERT_LE(t, s.endsWithinMs) << LogTail();
            ASSERT_TRUE(Settle()) << LogTail();
            for (int n = 1; n <= s.urls; ++n)
                if (savedAt[static_cast<size_t>(n)] < 0 && Exists(file(n)))
                    savedAt[static_cast<size_t>(n)] = t;
            door_.AdvanceMs(s.tickMs);
            if (s.atTick) s.atTick(t + s.tickMs);
            server.Tick();
        }
        int whole = 0;
        for (int n = 1; n <= s.urls; ++n) {
            if (!Exists(file(n))) continue;
            // No error page is ever saved.
            EXPECT_EQ(ReadFile(file(n)), "data") << n;
            ++whole;
        }
        EXPECT_EQ(whole, s.saved) << LogTail();
        if (s.check) s.check(served, savedAt);
    }
    size_t logStart_ = 0;
};

// The number of log entries that hold the text.
int Lines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

// The latest arrival among the URLs for which `which` holds.
std::int64_t LastArrival(const std::vector<std::int64_t>& savedAt,
                         const std::function<bool(int)>& which) {
    std::int64_t last = 0;
    for (size_t n = 1; n < savedAt.size(); ++n)
        if (which(static_cast<int>(n))) last = std::max(last, savedAt[n]);
    return last;
}

// How a run meets its hosts and its save folder, each scenario against a loopback server whose
// answers follow the door's clock: outages cost no file however long (within the limit), however
// often and however many; a URL's own trouble costs only that URL's attempts; a stall, a host
// that sheds load and a Retry-After are met as they should; a host or folder that stays down
// costs the run about the limit.
TEST_F(DownloadScheduleTest, OutagesAndTroublesOfHostsAndOfTheSaveFolder) {
    const auto log = [this] { return ScenarioLog(); };
    const auto down = [](std::int64_t from, std::int64_t to) {
        return [from, to](int, std::int64_t t) {
            return t >= from && t < to ? Dropped() : Page("data");
        };
    };
    // No request arrives within `ms` of a 503 answer that asked for that pause.
    const auto noRequestWithin = [](std::int64_t ms) {
        return [ms](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
            for (const Served& answer : served) {
                if (answer.arrival || answer.status != 503) continue;
                for (const Served& request : served)
                    EXPECT_FALSE(request.arrival && request.at > answer.at &&
                                 request.at < answer.at + ms)
                        << request.url << " at " << request.at << ", 503 at " << answer.at;
            }
        };
    };
    const std::vector<Scenario> scenarios = {
        {"a host that flaps, down 2 s and up 2 s", 60,
         [](int, std::int64_t t) {
             return t < 40000 && t / 2000 % 2 == 1 ? Dropped() : Page("data");
         },
         60, 60000, 1},
        {"a URL that always breaks off, on a host that flaps, pays all its own attempts", 60,
         [](int n, std::int64_t t) {
             return n == 1 ? Broken() : t < 40000 && t / 3000 % 2 == 1 ? Dropped() : Page("data");
         },
         59, 90000, 1, 250, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             // An outage that began right after one of its failures may explain that one.
             EXPECT_LE(std::count_if(served.begin(), served.end(),
                                     [](const Served& s) { return s.url == 1 && !s.arrival; }),
                       6);
         }},
        {"a host up 3 s in every 8, never when probes 8 s apart would come", 20,
         [](int, std::int64_t t) {
             return t < 200000 && (t % 8000 < 3500 || t % 8000 >= 6500) ? Dropped() : Page("data");
         },
         20, 100000, 0},
        {"an outage of 90 s", 40, down(2000, 92000), 40, 110000, 2},
        {"three outages of 45 s in one list", 60,
         [](int, std::int64_t t) {
             const bool out = (t >= 1000 && t < 46000) || (t >= 52000 && t < 97000) ||
                              (t >= 103000 && t < 148000);
             return out ? Dropped() : Page("data");
         },
         60, 170000, 1},
        {"five URLs that always answer 503 at the head of the list", 35,
         [](int n, std::int64_t) { return n <= 5 ? Unavailable() : Page("data"); }, 30, 45000, 0,
         250, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             EXPECT_LE(LastArrival(savedAt, [](int n) { return n > 5; }), 5000);
             EXPECT_EQ(Lines(log(), "Given up after attempt 5 URL="), 5) << LogTail();
         }},
        {"every tenth URL always answers 503", 60,
         [](int n, std::int64_t) { return n % 10 == 0 ? Unavailable() : Page("data"); }, 54, 45000,
         0, 250, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>&) {
             EXPECT_EQ(Lines(log(), "Given up after attempt 5 URL="), 6) << LogTail();
             EXPECT_EQ(Lines(log(), "Outage of"), 0) << LogTail();
         }},
        {"URLs whose answers break off pause without holding a control", 45,
         [](int n, std::int64_t) { return n <= 5 ? Broken() : Page("data"); }, 40, 30000, 2, 250,
         nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>& savedAt) {
             const std::int64_t lastGood = LastArrival(savedAt, [](int n) { return n > 5; });
             EXPECT_LE(lastGood, 7000);
             // A failed URL goes again behind the URLs that have not failed, after a pause of 1 s,
             // then 2, 4 and 8 s.
             std::vector<std::int64_t> times;
             for (const Served& s : served)
                 if (s.url == 1 && !s.arrival) times.push_back(s.at - served.front().at);
             ASSERT_EQ(times.size(), 5u);
             EXPECT_GE(times[1], std::max<std::int64_t>(lastGood - 250, 1000));
             for (size_t i = 2; i < times.size(); ++i) {
                 const std::int64_t pause = std::int64_t{1000} << (i - 1);
                 EXPECT_GE(times[i] - times[i - 1], pause) << i;
                 EXPECT_LE(times[i] - times[i - 1], pause + 500) << i;
             }
         }},
        {"five URLs that break off at the head of the list keep no other URL waiting", 45,
         [](int n, std::int64_t) { return n <= 5 ? Broken() : Page("data"); }, 40, 30000, 0, 250,
         nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             EXPECT_LT(LastArrival(savedAt, [](int n) { return n > 5; }), 1000);
         }},
        {"four URLs stall after their head", 30,
         [](int n, std::int64_t) { return n % 8 == 0 ? StalledBody() : Page("data"); }, 27, 150000,
         0, 500, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             EXPECT_LE(LastArrival(savedAt, [](int n) { return n % 8 != 0; }), 1000);
             EXPECT_EQ(Lines(log(), "(no byte for 20 seconds)"), 15) << LogTail();
             EXPECT_EQ(Lines(log(), "Outage of"), 0) << LogTail();
         }},
        {"a host that comes up late, the first URLs it is asked for stalling after their head", 30,
         [](int n, std::int64_t t) {
             return t < 10000 ? Dropped() : n >= 9 && n <= 11 ? StalledBody() : Page("data");
         },
         27, 250000, 0, 500, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             // A second probe goes while the first stalls.
             EXPECT_LE(LastArrival(savedAt, [](int n) { return n < 9 || n > 11; }), 30000);
         }},
        {"probes pass over URLs that stalled", 5,
         [](int n, std::int64_t t) {
             return n <= 4 ? StalledBody() : t < 45000 ? Dropped() : Page("data");
         },
         1, 250000, 0, 500, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             EXPECT_LE(savedAt[5], 51000);
         }},
        {"probes pass over URLs that never answered", 5,
         [](int n, std::int64_t t) {
             return n <= 4 ? Stalled() : t < 75000 ? Dropped() : Page("data");
         },
         1, 420000, 0, 500, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>& savedAt) {
             EXPECT_LE(savedAt[5], 84000);
         }},
        {"probes go to each URL of the host in turn, past one that always breaks off", 3,
         [](int n, std::int64_t t) {
             return n == 3 ? Broken() : t < 20000 ? Dropped() : Page("data");
         },
         2, 60000},
        {"a URL whose retry is under way when the outage that explains its failure begins", 5,
         [](int, std::int64_t t) { return t < 24000 ? StalledBody() : Page("data"); }, 5, 60000, 1,
         1000, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>&) {
             // Its first attempt costs nothing; the retry, which failed after the outage, does.
             EXPECT_EQ(Lines(log(), "Attempt= 2 Saved URL=" + server.Url("/p/1")), 1) << LogTail();
         }},
        {"a rate limit of one request a second answering 429", 20,
         [last = std::int64_t{-1000000}](int, std::int64_t t) mutable {
             if (t - last < 1000) return Page("slow down", 429);
             last = t;
             return Page("data");
         },
         20, 40000, 0, 250, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             EXPECT_LE(std::count_if(served.begin(), served.end(),
                                     [](const Served& s) { return s.status == 429; }),
                       20);
         }},
        {"a rate limit of five requests a second answering 429, taken at its rate", 60,
         [last = std::int64_t{-1000000}](int, std::int64_t t) mutable {
             if (t - last < 200) return Page("slow down", 429);
             last = t;
             return Page("data");
         },
         60, 13500, 0, 50},
        {"a server that takes one request in three, answering 429 to the others", 30,
         [count = 0](int, std::int64_t) mutable {
             return ++count % 3 == 0 ? Page("data") : Page("too many", 429);
         },
         30, 900000, 0, 1000},
        {"503 with Retry-After: 2 for 8 s", 40,
         [](int, std::int64_t t) {
             return t >= 2000 && t < 10000 ? Unavailable("2") : Page("data");
         },
         40, 40000, 1, 250, nullptr, noRequestWithin(2000)},
        {"a host that shed load for a moment comes back to its full pace", 150,
         [](int, std::int64_t t) { return t >= 1000 && t < 1500 ? Unavailable() : Page("data"); },
         150, 60000, 5, 250, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>&) {
             EXPECT_EQ(Lines(log(), " back to full."), 1) << LogTail();
         }},
        {"a host that answers a request a tick and 503 once takes two at a time for a second", 30,
         [](int, std::int64_t t) { return t >= 1000 && t < 1250 ? Unavailable() : Page("data"); },
         30, 30000, 1, 250, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             int underWay = 0;  // arrived and not yet answered
             std::int64_t busy = -1;
             for (const Served& s : served) {
                 underWay += s.arrival ? 1 : -1;
                 if (s.status == 503) busy = s.at;
                 if (s.arrival && busy >= 0 && s.at <= busy + 1000) {
                     EXPECT_LE(underWay, 2) << s.at;
                 }
             }
         }},
        {"503 with Retry-After: 5 from every URL for 12 s, met by the probes too", 20,
         [](int, std::int64_t t) { return t < 12000 ? Unavailable("5") : Page("data"); }, 20, 60000,
         1, 1000, nullptr, noRequestWithin(5000)},
        {"503 asking for an hour's pause, which is held to 30 s", 20,
         [](int, std::int64_t t) {
             return t >= 2000 && t < 2250 ? Unavailable("3600") : Page("data");
         },
         20, 60000, 1, 250, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             const auto busy = std::find_if(served.begin(), served.end(), [](const Served& s) {
                 return !s.arrival && s.status == 503;
             });
             ASSERT_NE(busy, served.end());
             const auto next = std::find_if(
                 busy, served.end(), [&](const Served& s) { return s.arrival && s.at > busy->at; });
             ASSERT_NE(next, served.end());
             EXPECT_GE(next->at - busy->at, 30000);
             EXPECT_LE(next->at - busy->at, 31000);
         }},
        {"a host down for the whole run", 30, down(0, 1000000), 0, 130000, 0, 500, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             // The first round, then probes 1, 2 and 4 s apart and then every 6 to 8 s until
             // the outage has lasted its limit.
             const auto answers = static_cast<size_t>(std::count_if(
                 served.begin(), served.end(), [](const Served& s) { return !s.arrival; }));
             EXPECT_GE(served.back().at - served.front().at, 115000);
             EXPECT_GE(answers, 5u + 15u);
             EXPECT_LE(answers, 5u + 22u);
             EXPECT_EQ(Lines(log(), "Given up in the outage of ") +
                           Lines(log(), "Given up after attempt"),
                       30);
         }},
        {"a host that takes connections and never answers", 12,
         [](int, std::int64_t) { return Stalled(); }, 0, 300000, 0, 1000, nullptr,
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             // The outage begins at 60 s; its probes hold on for a minute each, two at a time,
             // and it is given up only when the last of them has ended.
             EXPECT_LE(std::count_if(served.begin(), served.end(),
                                     [&](const Served& s) {
                                         const std::int64_t t = s.at - served.front().at;
                                         return s.arrival && t > 60000 && t < 120000;
                                     }),
                       2);
             const std::vector<std::string> l = log();
             const auto end = std::find_if(l.begin(), l.end(), [](const std::string& e) {
                 return e.find(" lasted 120 s") != std::string::npos;
             });
             EXPECT_EQ(Lines({end, l.end()}, "Failed attempt"), 0) << LogTail();
         }},
        {"a list of one URL whose host is down for 20 s", 1, down(0, 20000), 1, 40000},
        {"a save folder that is full for 40 s", 30, [](int, std::int64_t) { return Page("data"); },
         30, 60000, 1, 250, [](std::int64_t t) { InjectFullDisk(t < 40000); },
         [&](const std::vector<Served>& served, const std::vector<std::int64_t>&) {
             EXPECT_EQ(Lines(log(), "Outage of the save folder "), 2) << LogTail();
             // Meanwhile only its probes go, 1, 2, 4 s and then 6 to 8 s apart.
             EXPECT_LE(std::count_if(served.begin(), served.end(),
                                     [&](const Served& s) {
                                         const std::int64_t t = s.at - served.front().at;
                                         return s.arrival && t >= 2000 && t < 40000;
                                     }),
                       8);
         }},
        {"a save folder full for 10 s while its one host is down from 2 s to 40 s", 30,
         down(2000, 40000), 30, 70000, 1, 250, [](std::int64_t t) { InjectFullDisk(t < 10000); }},
        {"a save folder full for 10 s whose probe meets a 503 with Retry-After: 5", 20,
         [](int, std::int64_t t) {
             return t >= 1000 && t < 1250 ? Unavailable("5") : Page("data");
         },
         20, 40000, 0, 250, [](std::int64_t t) { InjectFullDisk(t < 10000); },
         noRequestWithin(5000)},
        {"a save folder that stays full", 30, [](int, std::int64_t) { return Page("data"); }, 0,
         130000, 1, 500, [](std::int64_t) { InjectFullDisk(true); }},
        {"URLs given up by their one attempt go again when an outage explains it", 20,
         down(0, 5000), 20, 30000, 0, 250, nullptr, nullptr, Outages::Timings{}, true},
        {"a host whose outages save a file each, until the run's total", 100,
         // The first request of every 10 s is answered, every other one dropped.
         [window = std::int64_t{-1}](int, std::int64_t t) mutable {
             if (t / 10000 == window) return Dropped();
             window = t / 10000;
             return Page("data");
         },
         6, 80000, 1, 250, nullptr,
         [&](const std::vector<Served>&, const std::vector<std::int64_t>&) {
             EXPECT_EQ(Lines(log(), " lasted 50 s in this run: its remaining URLs are given up."),
                       1)
                 << LogTail();
         },
         Outages::Timings{1000, 8000, 20000, 50000, 30000, 100, 8000}},
    };
    for (const Scenario& s : scenarios) {
        form = std::make_unique<DownloadForm>();
        form->endProgram = [this](int status) { ended.push_back(status); };
        fs::remove_all(TempPath("O-EOD"));
        fs::remove_all(TempPath("Out"));
        door_.AdvanceMs(1000000);  // far from the last scenario's times
        const std::int64_t start = door_.MonotonicMs();
        Scenario shifted = s;
        shifted.answer = [&s, start](int n, std::int64_t t) { return s.answer(n, t - start); };
        if (s.atTick) shifted.atTick = s.atTick;
        Run(shifted);
    }
}

// A pass of the scheduler takes time (here the window's indicator takes a millisecond): a URL's
// pause that ends while the pass runs is taken up by the next pass, never left for ever.
TEST_F(DownloadRunTest, APauseThatEndsWhileThePassRunsIsTakenUp) {
    struct SlowView : DownloadFormView {
        testing::ScriptedDoor& door;
        explicit SlowView(testing::ScriptedDoor& d) : door(d) {}
        void ShowStatusText(const std::string&) override {}
        void ShowIndicator(const std::string&) override { door.AdvanceMs(1); }
        void ShowUrlLists(const std::vector<std::string>&, const std::string&) override {}
        void ShowListChoiceVisible(bool) override {}
        void ShowRunCommandsEnabled(bool) override {}
    } view(door_);
    DownloadForm::SetFirstRetryPauseMs(1);
    server.Route("/fail", Broken());
    WriteList("E.eodurls", {"X.csv=/fail"});
    form->SetView(&view);
    form->Form_Load();
    form->SetUrlListText("E.eodurls");
    form->mnuStartDownloading_Click();
    for (int i = 0; i < 20 && form->IsRunning(); ++i) {
        ASSERT_TRUE(RunUntil([&] { return !form->IsRunning() || Busy() == 0; }));
        door_.AdvanceMs(100);
    }
    form->SetView(nullptr);
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(server.RequestsFor("/fail"), 5);
}

// A host that refuses every connection costs the run its limit, however many URLs it has: the
// URLs of a live host between its URLs go on meanwhile at their full pace, and once the limit is
// reached the dead host's remaining URLs are given up without an attempt, each logged.
TEST_F(DownloadScheduleTest, AHostThatStaysDownCostsTheRunItsLimitAndNoMore) {
    server.RoutePrefix("/live/", Page("live"));
    const std::string dead = "http://127.0.0.1:" + std::to_string(server.RefusingPort());
    std::string list;
    for (int i = 1; i <= 40; ++i)
        list +=
            "SaveTo(" + std::to_string(i) + ".csv):" +
            (i % 2 ? server.Url("/live/" + std::to_string(i)) : dead + "/" + std::to_string(i)) +
            "\r\n";
    WriteFile(TempPath("D.eodurls"), list);
    form->Form_Load();
    form->SetUrlListText("D.eodurls");
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(Settle());
    for (int i = 1; i <= 40; i += 2)
        EXPECT_EQ(ReadFile(TempPath("D-EOD/" + std::to_string(i) + ".csv")), "live") << i;
    std::int64_t took = 0;
    for (; form->IsRunning() && took <= 130000; took += 500) {
        ASSERT_TRUE(Settle());
        door_.AdvanceMs(500);
    }
    EXPECT_GE(took, 120000);
    EXPECT_LE(took, 122000);
    EXPECT_EQ(LogCount("Outage of " + dead +
                       " lasted 120 s with no file saved: its remaining URLs are given up."),
              1);
    EXPECT_EQ(LogCount("Given up in the outage of " + dead + " URL=") +
                  LogCount("Given up after attempt"),
              20);
    EXPECT_EQ(form->StatusText(), " End of downloading!");
}

// While the probe of one host stalls, with no other URL of that host to probe, the probes of
// another host that is out still go at their intervals, at most 8 s apart.
TEST_F(DownloadScheduleTest, AStalledProbeOfOneHostHoldsNoOtherHostsProbes) {
    TestHttpServer other(TestHttpServer::Security::Plain, "127.0.0.2");
    const std::int64_t start = door_.MonotonicMs();
    const auto since = [&] { return door_.MonotonicMs() - start; };
    // The other host's one URL: refused until its outage begins, then its probe stalls.
    other.SetRouter([&](const std::string&) -> std::optional<HttpBehaviour> {
        return since() < 3500 ? Dropped() : testing::Stalled();
    });
    server.SetRouter([&](const std::string&) -> std::optional<HttpBehaviour> {
        return since() < 30000 ? Dropped() : Page("data");
    });
    std::string list = "SaveTo(0.html):" + other.Url("/q/0") + "\r\n";
    for (int i = 1; i <= 10; ++i)
        list += "SaveTo(" + std::to_string(i) + ".html):" + server.Url("/p/" + std::to_string(i)) +
                "\r\n";
    WriteFile(TempPath("T.eodurls"), list);
    form->Form_Load();
    form->SetUrlListText("T.eodurls");
    form->mnuStartDownloading_Click();
    while (since() <= 60000 && Downloaded("T-EOD", "T.eodurls").size() < 10) {
        ASSERT_TRUE(RunUntil([&] { return Busy() == server.InFlight() + other.InFlight(); }));
        door_.AdvanceMs(250);
    }
    // The host is up at 30 s: its next probe, and the rest of its URLs, come within 8 s.
    EXPECT_LE(since(), 38500) << LogTail();
    form->mnuBreakDownloading_Click();
}

// A break while a probe starts, or while the URLs that waited go again (the window's events run
// at the start's yield): the run ends at once and the form serves the next run.
TEST_F(DownloadScheduleTest, ABreakWhileAProbeOrTheWaitingUrlsStartEndsTheRun) {
    for (const bool probing : {true, false}) {
        server.RoutePrefix("/p/", Dropped());
        WriteNumberedList("O.eodurls", server, "/p/", 20);
        form = std::make_unique<DownloadForm>();
        form->endProgram = [this](int status) { ended.push_back(status); };
        form->Form_Load();
        form->SetUrlListText("O.eodurls");
        if (fs::exists(TempPath("O-EOD"))) door_.QueueMessageAnswer(MsgAnswer::Yes);
        form->mnuStartDownloading_Click();
        ASSERT_TRUE(RunUntil([&] { return Busy() == 0 && LogCount("Outage of ") > 0; }));
        const int endedBefore = LogCount("Outage of ") - 1;
        if (!probing) server.RoutePrefix("/p/", Page("data"));
        static std::function<void()> breakNow;
        bool broke = false;
        breakNow = [&] {
            const bool due =
                form->IsRunning() && (probing || LogCount("Outage of ") - 1 > endedBefore);
            if (broke || !due) return;
            broke = true;
            form->mnuBreakDownloading_Click();
        };
        SetYieldHook([] {
            QCoreApplication::processEvents();
            if (breakNow) breakNow();
        });
        door_.AdvanceMs(1000);
        const bool sawBreak = RunUntil([&] { return broke; });
        SetYieldHook(nullptr);
        breakNow = nullptr;
        ASSERT_TRUE(sawBreak) << probing << "\n" << LogTail();
        EXPECT_FALSE(form->IsRunning()) << probing;
        EXPECT_EQ(door_.PendingTimers(), 0u) << probing;
        // The next run of the same form goes to its end.
        server.RoutePrefix("/p/", Page("data"));
        form->Form_Load();
        form->SetUrlListText("O.eodurls");
        door_.QueueMessageAnswer(MsgAnswer::Yes);
        form->mnuStartDownloading_Click();
        ASSERT_TRUE(RunUntil([&] { return !form->IsRunning(); })) << probing;
        EXPECT_EQ(Downloaded("O-EOD", "O.eodurls").size(), 20u) << probing;
    }
}

// A real nginx on loopback over HTTPS and HTTP/2: the list's transfers go over HTTP/2 and every
// file arrives byte for byte.
TEST_F(DownloadRunTest, AListFromNginxOverHttp2ArrivesWhole) {
    VEL_REQUIRE_NGINX();
    fs::create_directories(TempPath("www"));
    const auto size = [](int i) { return i == 20 ? 3000000 : i * 7919; };
    for (int i = 1; i <= 20; ++i)
        WriteFile(TempPath("www/" + std::to_string(i) + ".csv"), testing::GeneratedBody(size(i)));
    TestNginx nginx;
    ASSERT_TRUE(nginx.Start(TempPath("nginx"), TempPath("www"))) << nginx.Error();
    std::string list;
    for (int i = 1; i <= 20; ++i)
        list += "SaveTo(" + std::to_string(i) +
                ".csv):" + nginx.HttpsUrl("/" + std::to_string(i) + ".csv") + "\r\n";
    WriteFile(TempPath("N.eodurls"), list);
    form->Transport().SetTrustedCertificates(TestHttpServer::TrustedCertificateFile());
    ASSERT_TRUE(RunManual("N.eodurls"));
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(ReadFile(TempPath("N-EOD/" + std::to_string(i) + ".csv")) ==
                    testing::GeneratedBody(size(i)))
            << i;
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 20);
    const std::string log = nginx.AccessLog();
    int http2 = 0;
    for (size_t at = 0; (at = log.find("HTTP/2.0 /", at)) != std::string::npos; ++at) ++http2;
    EXPECT_EQ(http2, 20) << log;
}

TEST_F(DownloadRunTest, ARetryThatSucceedsSavesTheFile) {
    // The first two answers break off; the third brings the whole body.
    HttpBehaviour flaky = Page("0123456789");
    flaky.truncateAt = 4;
    flaky.truncateTimes = 2;
    server.Route("/flaky", flaky);
    WriteList("F.htmurls", {"F.html=/flaky"});
    ASSERT_TRUE(RunManual("F.htmurls"));
    EXPECT_EQ(server.RequestsFor("/flaky"), 3);
    EXPECT_EQ(ReadFile(TempPath("F-HTM/F.html")), "0123456789");
    EXPECT_EQ(LogCount("Attempt= 3 Saved URL="), 1);
}

TEST_F(DownloadRunTest, AtMostFiveTransfersAreInFlight) {
    server.RoutePrefix("/slow/", Page("x", 200, 150));
    std::vector<std::string> lines;
    for (int i = 1; i <= 23; ++i) lines.push_back(NumberedEntry(i, "/slow/"));
    WriteList("Slow.eodurls", lines);
    ASSERT_TRUE(RunManual("Slow.eodurls"));
    EXPECT_EQ(server.MaxInFlight(), 5);
    EXPECT_EQ(server.Requests(), 23);
    EXPECT_EQ(Downloaded("Slow-EOD", "Slow.eodurls").size(), 23u);
}

// A server that sends every head alone and its body a moment later: every file of the list
// arrives whole, none waits for a deadline.
TEST_F(DownloadRunTest, EveryFileArrivesWholeWhenItsHeadAndBodyComeApart) {
    // The window's events run at every yield, as in the program.
    SetYieldHook([] { QCoreApplication::processEvents(); });
    HttpBehaviour apart = Page(testing::GeneratedBody(3000));
    apart.bodyDelayMs = 3;
    server.RoutePrefix("/apart/", apart);
    WriteNumberedList("Apart.htmurls", server, "/apart/", 200);
    ASSERT_TRUE(RunManual("Apart.htmurls"));
    EXPECT_EQ(server.Requests(), 200);
    int whole = 0;
    for (int i = 1; i <= 200; ++i)
        whole += ReadFile(TempPath("Apart-HTM/" + std::to_string(i) + ".html")) ==
                 testing::GeneratedBody(3000);
    EXPECT_EQ(whole, 200);
    EXPECT_EQ(LogCount("Failed attempt"), 0);
}

// The connections of a host are kept for the next pages of the list, over HTTP and over HTTPS:
// 20 pages, five at a time, take at most five connections.
TEST_F(DownloadRunTest, PagesOfOneHostShareAtMostFiveConnections) {
    TestHttpServer tls(TestHttpServer::Security::Tls);
    form->Transport().SetTrustedCertificates(TestHttpServer::TrustedCertificateFile());
    for (TestHttpServer* on : {&server, &tls}) {
        on->RoutePrefix("/p/", Page("page", 200, 20));
        WriteNumberedList("Pages.htmurls", *on, "/p/", 20);
        std::filesystem::remove_all(TempPath("Pages-HTM"));
        ASSERT_TRUE(RunManual("Pages.htmurls"));
        EXPECT_EQ(on->Requests(), 20) << on->Url("");
        EXPECT_EQ(Downloaded("Pages-HTM", "Pages.htmurls").size(), 20u) << on->Url("");
        EXPECT_LE(on->Connections(), 5) << on->Url("");
        EXPECT_EQ(on->MaxInFlight(), 5) << on->Url("");
    }
}

// Fault injection: the 1st, 2nd, ... file operation of the downloads fails, until none fails.
// Each time the failed attempt is tried again, every file ends up whole, and no temporary file
// is left behind.
TEST_F(DownloadRunTest, AFailedWriteAtAnyPointIsRetriedAndLeavesNoHalfFile) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Empty.html", ""},
        {"Small.html", "small page"},
        {"Big.html", testing::GeneratedBody(300000)},
        {"Mid.html", testing::GeneratedBody(70000)}};
    std::vector<std::string> lines;
    for (const auto& [name, body] : files) {
        server.Route("/" + name, Page(body));
        lines.push_back(name + "=/" + name);
    }
    WriteList("F.htmurls", lines);
    int failures = 0;
    for (long n = 1; n < 1000; ++n) {
        fs::remove_all(TempPath("F-HTM"));
        const int retriedBefore = LogCount("Attempt= 2 Saved URL=");
        InjectFileFailure(n);
        ASSERT_TRUE(RunManual("F.htmurls"));
        if (InjectFileFailure(0) > 0) break;  // the run ended before its n-th file operation
        ++failures;
        // The first operations write the folder's note: a failure there is logged and costs no
        // download.
        const bool noteWritten = fs::exists(TempPath("F-HTM/F.htmurls"));
        EXPECT_EQ(LogCount("Attempt= 2 Saved URL=") - retriedBefore, noteWritten ? 1 : 0)
            << "failing op " << n;
        EXPECT_EQ(ListDirectoryNames(TempPath("F-HTM")).size(), files.size() + noteWritten) << n;
        for (const auto& [name, body] : files)
            ASSERT_EQ(ReadFile(TempPath("F-HTM/" + name)), body) << name << ", failing op " << n;
    }
    EXPECT_GE(failures, 12);
}

TEST_F(DownloadRunTest, TheLowestNumberedFreeControlGetsTheNextUrl) {
    form->Control(1).ProcessResult = 1;
    form->Control(2).ProcessResult = 0;
    form->Control(3).ProcessResult = 1;
    form->Control(4).ProcessResult = 2;
    form->Control(5).ProcessResult = 1;
    EXPECT_EQ(form->FindFreeDownloader(), &form->Control(2));
    // A failed control is free, whatever attempts its URL has left: the run took the URL back.
    form->Control(2).ProcessResult = 1;
    form->Control(4).ProcessResult = 1;
    ctlURLDownload& failed = form->Control(3);
    failed.ProcessResult = 3;
    failed.PassCount = 1;
    failed.PassCountMax = 3;
    EXPECT_EQ(form->FindFreeDownloader(), &failed);
    EXPECT_EQ(failed.PassCount, 1);
}

TEST_F(DownloadRunTest, BreakCancelsEveryTransferAndResumeSkipsWhatWasSaved) {
    server.Route("/1", Page("one"));
    server.Route("/2", Page("two"));
    for (int i = 3; i <= 9; ++i) server.Route("/" + std::to_string(i), Stalled());
    std::vector<std::string> lines;
    for (int i = 1; i <= 9; ++i) lines.push_back(NumberedEntry(i, "/"));
    WriteList("B.eodurls", lines);
    form->Form_Load();
    form->SetUrlListText("B.eodurls");
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(RunUntil([&] { return server.InFlight() == 5 && server.Requests() == 7; }));

    form->mnuBreakDownloading_Click();
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(form->StatusText(), "Break of downloading.");
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(form->Control(n).ProcessResult, 0) << n;
    EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 0; }));
    RunFor(100);
    EXPECT_EQ(server.Requests(), 7);  // nothing dispatched after the break
    EXPECT_EQ(Downloaded("B-EOD", "B.eodurls"),
              (std::vector<std::string>{"F1.csv", "F2.csv"}));  // no half files

    // Resume: answer No to the folder question; the saved files are skipped.
    for (int i = 3; i <= 9; ++i) server.Route("/" + std::to_string(i), Page(std::to_string(i)));
    door_.QueueMessageAnswer(MsgAnswer::No);
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(RunUntil([&] { return !form->IsRunning(); }));
    EXPECT_EQ(LogCount("This URL was downloaded before: SaveTo(F1.csv):"), 1);
    EXPECT_EQ(LogCount("This URL was downloaded before: SaveTo(F2.csv):"), 1);
    EXPECT_EQ(server.RequestsFor("/1"), 1);
    EXPECT_EQ(Downloaded("B-EOD", "B.eodurls").size(), 9u);
    EXPECT_EQ(ReadFile(TempPath("B-EOD/F9.csv")), "9");
    EXPECT_EQ(form->StatusText(), " End of downloading!");
}

TEST_F(DownloadRunTest, QuitDuringARunEndsTheProgramWithErrorAsResult) {
    for (int i = 1; i <= 6; ++i) server.Route(std::string("/") + std::to_string(i), Stalled());
    std::vector<std::string> lines;
    for (int i = 1; i <= 6; ++i) lines.push_back(NumberedEntry(i, "/"));
    WriteList("Q.eodurls", lines);
    PrepareAutomatic("Q.eodurls");
    form->Form_Load();
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(RunUntil([&] { return server.InFlight() == 5; }));
    form->mnuQuitDownloading_Click();
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(form->StatusText(), "Program exit.");
    EXPECT_EQ(Result(), "ERROR\r\n");
    EXPECT_EQ(LogTexts().back(), "Exiting Tarquel.");
    EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 0; }));
    // A second quit (the window's close after the quit) does nothing more.
    form->mnuQuitDownloading_Click();
    EXPECT_EQ(LogCount("Exiting Tarquel."), 1);
}

TEST_F(DownloadRunTest, AListWithoutValidLinesEndsAtOnce) {
    WriteList("None.eodurls", {"; nothing", "bad line"});
    ASSERT_TRUE(RunManual("None.eodurls"));
    EXPECT_EQ(form->StatusText(), " No valid URLs found! End of downloading!");
    EXPECT_EQ(door_.Beeps(), 1);
    EXPECT_EQ(ListDirectoryNames(TempPath("None-EOD")), std::vector<std::string>{});
    // Automatic: the result stays "ERROR" and the program ends.
    PrepareAutomatic("None.eodurls");
    ASSERT_TRUE(RunAutomatic());
    EXPECT_EQ(Result(), "ERROR\r\n");
}

TEST_F(DownloadRunTest, AListOfOneUrl) {
    server.Route("/only", Page("single"));
    WriteList("One.htmurls", {"Only.html=/only"});
    ASSERT_TRUE(RunManual("One.htmurls"));
    EXPECT_EQ(ReadFile(TempPath("One-HTM/Only.html")), "single");
    EXPECT_EQ(form->Control(1).labUrlNum, "1 of\r\n     1");
}

TEST_F(DownloadRunTest, AListOf10000Urls) {
    server.RoutePrefix("/s/", Page("d"));
    std::string text;
    for (int i = 1; i <= 10000; ++i) {
        const std::string n = std::to_string(i);
        text += "SaveTo(" + n + ".csv):" + server.Url("/s/" + n) + "\r\n";
    }
    WriteFile(TempPath("Big.eodurls"), text);
    ASSERT_TRUE(RunManual("Big.eodurls"));
    EXPECT_EQ(server.Requests(), 10000);
    EXPECT_LE(server.MaxInFlight(), 5);
    EXPECT_EQ(Downloaded("Big-EOD", "Big.eodurls").size(), 10000u);
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 10000);
}

TEST_F(DownloadRunTest, AnAutomaticRunWritesOkAndEndsTheProgram) {
    server.Route("/a", Page("A"));
    server.Route("/b", Page("B"));
    server.Route("/c", Page("C"));
    WriteList("Auto.eodurls", {"A.csv=/a", "B.csv=/b", "C.csv=/c"});
    fs::create_directories(TempPath("Data/Sub"));
    WriteFile(TempPath("Data/History.mdb"), "old");
    PrepareAutomatic("Auto.eodurls", TempPath("Data/"), "2");
    ASSERT_TRUE(RunAutomatic());
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(Result(), "OK\r\n");
    // The old files went without a question; only the first two lines were downloaded.
    EXPECT_EQ(Downloaded("Data", "Auto.eodurls"),
              (std::vector<std::string>{"A.csv", "B.csv", "Sub"}));
    EXPECT_TRUE(door_.CallsOf("message").empty());
    EXPECT_EQ(form->StatusText(), "Program exit.");
    EXPECT_EQ(LogTexts().back(), "Exiting Tarquel.");
}

// An old file that the folder's preparation cannot delete is downloaded again, never skipped
// as downloaded before; while it still stands as it was, the run's result is "ERROR".
TEST_F(DownloadRunTest, AnOldFileThatCannotBeDeletedIsDownloadedAgainAndNeverLeftAsOk) {
    server.Route("/1", Page("new 1"));
    server.Route("/2", Page("new 2"));
    WriteList("Daily.list", {"F1.csv=/1", "F2.csv=/2"});
    fs::create_directories(TempPath("Data"));
    const std::string stale = TempPath("Data/F1.csv");
    for (const bool saveFails : {false, true}) {
        WriteFile(stale, "old 1");
        WriteFile(TempPath("Data/F2.csv"), "old 2");
        InjectRemoveFailure(stale);
        if (saveFails) InjectFileFailure(1, stale);  // the one attempt of a plain list
        form = std::make_unique<DownloadForm>();
        form->endProgram = [this](int status) { ended.push_back(status); };
        const int lines = static_cast<int>(LogTexts().size());
        PrepareAutomatic("Daily.list", TempPath("Data/"));
        ASSERT_TRUE(RunAutomatic()) << saveFails;
        InjectRemoveFailure("");
        InjectFileFailure(0);
        const std::vector<std::string> all = LogTexts();
        const std::vector<std::string> log(all.begin() + lines, all.end());
        const auto count = [&](const std::string& prefix) {
            return std::count_if(log.begin(), log.end(),
                                 [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
        };
        EXPECT_EQ(count("File cannot be deleted: " + stale), 1) << saveFails;
        EXPECT_EQ(count("This URL was downloaded before: "), 0) << saveFails;
        EXPECT_EQ(ReadFile(TempPath("Data/F2.csv")), "new 2");
        EXPECT_EQ(ReadFile(stale), saveFails ? "old 1" : "new 1");
        EXPECT_EQ(Result(), saveFails ? "ERROR\r\n" : "OK\r\n");
        EXPECT_EQ(count("Old file not replaced: " + stale), saveFails ? 1 : 0);
        ended.clear();
    }
}

TEST_F(DownloadRunTest, AnAutomaticRunWhoseListVanishedQuitsWithError) {
    PrepareAutomatic("Gone.eodurls");
    ASSERT_TRUE(RunAutomatic());
    EXPECT_EQ(Result(), "ERROR\r\n");
    EXPECT_TRUE(door_.CallsOf("message").empty());
}

TEST_F(DownloadRunTest, UnsafeNamesAndAddressesAreRefusedAndLogged) {
    server.Route("/ok", Page("fine"));
    WriteList("U.htmurls", {"SaveTo(../Evil.html):" + server.Url("/ok"),
                            "SaveTo(" + TempPath("Abs.html") + "):" + server.Url("/ok"),
                            "SaveTo(  ):" + server.Url("/ok"), "SaveTo(F.html):file:///etc/passwd",
                            "Good.html=/ok"});
    ASSERT_TRUE(RunManual("U.htmurls"));
    EXPECT_EQ(LogCount("Refused file name (empty, absolute or outside the save folder): "), 3);
    EXPECT_EQ(LogCount("Refused URL (only http and https are fetched): "), 1);
    EXPECT_FALSE(Exists(TempPath("Evil.html")));
    EXPECT_FALSE(Exists(TempPath("Abs.html")));
    EXPECT_EQ(Downloaded("U-HTM", "U.htmurls"), std::vector<std::string>{"Good.html"});
    EXPECT_EQ(server.Requests(), 1);
}

// Links in the save folder are never followed: the emptying removes a link to a file or to a
// folder, not what it names, and a name that goes through a link to a folder (in a subfolder,
// which the emptying leaves) is refused.
TEST_F(DownloadRunTest, ASaveNameThroughALinkIsRefusedAndNothingOutsideIsTouched) {
    server.Route("/ok", Page("fine"));
    fs::create_directories(TempPath("Save/Sub"));
    fs::create_directories(TempPath("Outside"));
    WriteFile(TempPath("Outside/Keep.csv"), "kept");
    fs::create_directory_symlink(TempPath("Outside"), TempPath("Save/Out"));
    fs::create_directory_symlink(TempPath("Outside"), TempPath("Save/Sub/Out"));
    fs::create_symlink(TempPath("Outside/Keep.csv"), TempPath("Save/Keep.csv"));
    WriteList("L.eodurls", {"Sub/Out/X.csv=/ok", "Sub/Out/Keep.csv=/ok", "Good.csv=/ok"});
    PrepareAutomatic("L.eodurls", TempPath("Save/"));
    ASSERT_TRUE(RunAutomatic());
    EXPECT_EQ(LogCount("Refused file name (empty, absolute or outside the save folder): "), 2);
    EXPECT_EQ(ListDirectoryNames(TempPath("Outside")), std::vector<std::string>{"Keep.csv"});
    EXPECT_EQ(ReadFile(TempPath("Outside/Keep.csv")), "kept");
    EXPECT_EQ(Downloaded("Save", "L.eodurls"), (std::vector<std::string>{"Good.csv", "Sub"}));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(DownloadRunTest, ManualRunsWithoutAListOrAFolderDoNotStart) {
    form->Form_Load();
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();  // nothing chosen
    WriteFile(TempPath("Typed.list"), "SaveTo(A):http://127.0.0.1/\r\n");
    WriteFile(TempPath("Other.eodurls"), "");
    form->RefreshComboBoxURLs();
    form->SetUrlListText("Typed.list");
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();  // a list name of neither kind has no save folder
    const auto boxes = door_.CallsOf("message");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Problems with list of URLs! No downloading!");
    EXPECT_EQ(boxes[0].title, "Tarquel");
    EXPECT_EQ(boxes[1].text, "Problems with save folder! No downloading!");
    EXPECT_FALSE(form->IsRunning());
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(DownloadRunTest, AManualRunHoldsItsSaveFolderAndIsRefusedWhileAnotherHoldsIt) {
    server.Route("/s", Stalled());
    WriteList("S.eodurls", {"S.csv=/s"});
    fs::create_directories(TempPath("S-EOD"));
    WriteFile(TempPath("S-EOD/Old.csv"), "old");
    form->Form_Load();
    form->SetUrlListText("S.eodurls");
    {
        const FolderLock other(TempPath("S-EOD/"));
        ASSERT_TRUE(other.held());
        door_.QueueMessageAnswer(MsgAnswer::OK);
        form->mnuStartDownloading_Click();
        const auto boxes = door_.CallsOf("message");
        ASSERT_EQ(boxes.size(), 1u);
        // Named as Vellicor's refusals name their folder; the holder's lock is no system error.
        EXPECT_EQ(boxes[0].text,
                  "The save folder is in use by another run or import! No downloading!\r\n" +
                      TempPath("S-EOD/"));
        ASSERT_FALSE(LogTexts().empty());
        EXPECT_EQ(LogTexts().back(),
                  "Save folder in use by another run or import: " + TempPath("S-EOD/"));
        EXPECT_FALSE(form->IsRunning());
        EXPECT_EQ(ReadFile(TempPath("S-EOD/Old.csv")), "old");
        EXPECT_EQ(server.Requests(), 0);
    }
    door_.QueueMessageAnswer(MsgAnswer::Yes);  // delete the old files
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(form->IsRunning());
    EXPECT_TRUE(FolderLock(TempPath("S-EOD/")).inUse());
    form->mnuBreakDownloading_Click();
    EXPECT_TRUE(FolderLock(TempPath("S-EOD/")).held());
}

TEST_F(DownloadRunTest, ASecondStartDuringARunOnlyBeeps) {
    server.Route("/s", Stalled());
    WriteList("S.htmurls", {"S.html=/s"});
    form->Form_Load();
    form->SetUrlListText("S.htmurls");
    form->mnuStartDownloading_Click();
    ASSERT_TRUE(form->IsRunning());
    form->mnuStartDownloading_Click();
    EXPECT_EQ(door_.Beeps(), 1);
    form->mnuBreakDownloading_Click();
}

TEST_F(DownloadRunTest, AStalledTransferIsRetriedAfterItsDeadline) {
    server.Route("/stall", Stalled());
    WriteList("T.htmurls", {"T.html=/stall"});
    form->Form_Load();
    form->SetUrlListText("T.htmurls");
    form->mnuStartDownloading_Click();
    // Each attempt of the page list waits its 60 seconds on the door's clock, then the next.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(RunUntil([&] { return server.RequestsFor("/stall") == attempt; })) << attempt;
        door_.AdvanceMs(DownloadForm::kProcessTimeOut * 1000 - 1);
        EXPECT_EQ(form->Control(1).ProcessResult, 1) << attempt;
        door_.AdvanceMs(1);
    }
    ASSERT_TRUE(RunUntil([&] { return !form->IsRunning(); }));
    EXPECT_EQ(server.RequestsFor("/stall"), 3);
    EXPECT_FALSE(Exists(TempPath("T-HTM/T.html")));
    EXPECT_EQ(form->StatusText(), " End of downloading!");
}

TEST_F(DownloadRunTest, TheListBoxOffersUrlListsAndTheCommandsRunByKey) {
    for (const char* name : {"b.htmurls", "a.HTMURLS", "z.eodurls", "y.txt"})
        WriteFile(TempPath(name), "");
    form->Form_Load();
    EXPECT_EQ(form->UrlListItems(),
              (std::vector<std::string>{"z.eodurls", "a.HTMURLS", "b.htmurls"}));
    EXPECT_EQ(form->UrlListText(), "z.eodurls");
    EXPECT_EQ(form->StatusText(),
              "To start downloading, select some list of URLs and click on 'DOWNLOAD' button.");
    form->Toolbar_ButtonClick("urls");
    const auto editor = door_.CallsOf("editor");
    ASSERT_EQ(editor.size(), 1u);
    EXPECT_EQ(editor[0].text, TempPath("z.eodurls"));
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->Toolbar_ButtonClick("other");
    EXPECT_EQ(door_.CallsOf("message").back().text, "Unxpected Downloader nemu activity - error!");
    form->Toolbar_ButtonClick("quit");
    EXPECT_EQ(ended, std::vector<int>{0});
}

TEST_F(DownloadRunTest, ResizingGivesEveryControlTheWindowWidth) {
    form->Form_Resize(900, 600, false, 10);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(form->Control(n).ControlWidth, 880);
    form->Form_Resize(150, 600, false, 10);  // too small: nothing changes
    EXPECT_EQ(form->Control(1).ControlWidth, 880);
    form->Form_Resize(900, 600, true, 10);  // minimized: nothing changes
    form->Form_Resize(250, 600, false, 100);
    EXPECT_EQ(form->Control(1).ControlWidth, DownloadForm::kMinimumControlWidth);
}

}  // namespace
}  // namespace vel
