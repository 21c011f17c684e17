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
    // Chooses the list in the window and starts a manual run; waits for its end (RunToEnd).
    bool RunManual(const std::string& listName) {
        form->Form_Load();
        form->SetUrlListText(listName);
        form->mnuStartDownloading_Click();
        return RunToEnd(TempPath(listName), [&] { return !form->IsRunning(); });
    }
    // Waits until the run of the list has ended (`over` holds) while the server keeps receiving
    // requests, moving the door's clock on while no attempt is under way (a URL's pause before
    // its next attempt, a host's pace). False, with a failure that names the bound, for a run
    // that nothing moves for kHangGuardMs, that has not ended within kRunBoundMs of the door's
    // clock, or that has asked the server more than kRequestsPerLine times each line of the
    // list; such a run is broken off.
    bool RunToEnd(const std::string& listPath, const std::function<bool()>& over) {
        const std::string list = ReadFile(listPath);
        const long requestBound =
            kRequestsPerLine * (1 + std::count(list.begin(), list.end(), '\n'));
        const std::int64_t start = door_.MonotonicMs();
        const long requestsBefore = server.Requests();
        const auto bound = [&]() -> std::string {
            if (door_.MonotonicMs() - start > kRunBoundMs)
                return "has not ended within " + std::to_string(kRunBoundMs) +
                       " ms of the door's clock";
            if (server.Requests() - requestsBefore > requestBound)
                return "has asked the server more than " + std::to_string(requestBound) + " times";
            return "";
        };
        std::string met;
        while (!over()) {
            const bool moves = RunUntil([&] { return over() || Busy() == 0 || !bound().empty(); },
                                        kHangGuardMs, [&] { return server.Requests(); });
            if (over()) break;
            met = moves ? bound()
                        : "has not moved for " + std::to_string(kHangGuardMs) + " ms of real time";
            if (!met.empty()) break;
            QCoreApplication::processEvents();
            if (!over() && Busy() == 0) door_.AdvanceMs(100);
        }
        if (met.empty()) return true;
        ADD_FAILURE() << "the run of " << listPath << " " << met;
        if (form->IsRunning()) form->mnuBreakDownloading_Click();
        return false;
    }
    // The longest run of a list, on the door's clock, and the requests of a list's line beyond
    // any that its attempts, retries and pauses of a passing run can make.
    static constexpr std::int64_t kRunBoundMs = 600000;
    static constexpr long kRequestsPerLine = 50;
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
        return RunToEnd(AutomationListPath, [&] { return !ended.empty(); });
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
    EXPECT_EQ(form->StatusText(), " End of downloading! 3 saved, 0 given up.");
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
    EXPECT_EQ(form->StatusText(), " End of downloading! 0 saved, 1 given up.");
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

// A host whose answers are 408, 429, 500, 502, 503 or 504 timed the request out, failed, is busy
// or down for the moment: such an answer is a failed attempt, tried again and never saved, where
// another status is content (a 404 page too, as it came).
TEST_F(DownloadRunTest, TransientStatusesAreFailedAttemptsAndNeverSaved) {
    for (const int status : {408, 429, 500, 502, 503, 504, 404}) {
        const std::string path = "/s" + std::to_string(status);
        server.Route(path, Page("the server's page", status));
        WriteList("T.eodurls", {"T.csv=" + path});
        fs::remove_all(TempPath("T-EOD"));
        ASSERT_TRUE(RunManual("T.eodurls")) << status;
        const bool content = status == 404;
        EXPECT_EQ(server.RequestsFor(path), content ? 1 : 5) << status;
        EXPECT_EQ(Exists(TempPath("T-EOD/T.csv")), content) << status;
        EXPECT_EQ(LogCount("Failed attempt 1 (HTTP " + std::to_string(status) + ") URL="),
                  content ? 0 : 1);
    }
    // The saved page's line names its status.
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL=" + server.Url("/s404") + " (HTTP 404)"), 1);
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
    DownloadSchedule::Timings timings;
    timings.firstRetryPauseMs = 1;
    DownloadForm::SetScheduleTimings(timings);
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
    form->Curl().SetTrustedCertificates(TestHttpServer::TrustedCertificateFile());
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
    form->Curl().SetTrustedCertificates(TestHttpServer::TrustedCertificateFile());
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
    EXPECT_EQ(form->StatusText(),
              " End of downloading! 7 saved, 0 given up, 2 skipped as downloaded before.");
}

TEST_F(DownloadRunTest, QuitDuringARunEndsTheProgramWithErrorAsResult) {
    for (int i = 1; i <= 6; ++i)
        server.Route(std::string("/") + std::to_string(i), testing::StalledBody());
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
    EXPECT_EQ(LastLogText(), "Exiting Tarquel.");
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

// A list of 10000 URLs downloads them all; valid lines past them are left out, and the log and
// the status line say how many.
TEST_F(DownloadRunTest, AListOf10000Urls) {
    server.RoutePrefix("/s/", Page("d"));
    std::string text;
    for (int i = 1; i <= 10003; ++i) {
        const std::string n = std::to_string(i);
        text += "SaveTo(" + n + ".csv):" + server.Url("/s/" + n) + "\r\n";
    }
    WriteFile(TempPath("Big.eodurls"), text);
    ASSERT_TRUE(RunManual("Big.eodurls"));
    EXPECT_EQ(server.Requests(), 10000);
    EXPECT_LE(server.MaxInFlight(), 5);
    EXPECT_EQ(Downloaded("Big-EOD", "Big.eodurls").size(), 10000u);
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 10000);
    EXPECT_EQ(LogCount("List lines past the first 10000, left out: 3"), 1);
    EXPECT_EQ(form->StatusText(),
              " End of downloading! 10000 saved, 0 given up. 3 list lines past the first 10000 "
              "left out.");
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
    EXPECT_EQ(LastLogText(), "Exiting Tarquel.");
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
    EXPECT_EQ(LogCount("List of URLs not found: " + TempPath("Gone.eodurls")), 1);
}

// Runs at every yield of a run.
std::function<void()> g_onYield;

// Every line of a list that is not downloaded is said in the log once, with why: lines that are
// no list lines (not empty ones nor comments) as the list is read, refused names and addresses
// (passwords masked) as they come up. A second line of one save name names the first one's line;
// both are downloaded (a file under that name by then is the first one's, not one from before),
// and the file saved last stays.
TEST_F(DownloadRunTest, EveryLineNotDownloadedIsLoggedWithWhy) {
    server.Route("/ok", Page("fine"));
    server.Route("/again", Page("again"));
    const std::string ok = server.Url("/ok");
    WriteList("U.htmurls",
              {"Good.html=/ok", "; a comment", " \t ", "* another", "garbage", "SaveTo(x.csv)", ok,
               "SaveTo(../Evil.html):" + ok, "SaveTo(" + TempPath("Abs.html") + "):" + ok,
               "SaveTo(  ):" + ok, "SaveTo(F.html):file:///etc/passwd",
               "SaveTo(P.html):UserName(u):Password(s3cret):http://127.0.0.1:99999/a",
               "SaveTo(E.html):", "SaveTo(./Good.html):" + server.Url("/again")});
    // Once the first line's attempt runs, a file stands under its name, as when that attempt has
    // saved it before the run looks at the last line (the rest of a long list).
    bool stands = false;
    g_onYield = [&] {
        if (stands || form->Control(1).ProcessResult != ctlURLDownload::kRunning) return;
        stands = true;
        WriteFile(TempPath("U-HTM/Good.html"), "the first line's file");
    };
    SetYieldHook([] { g_onYield(); });
    ASSERT_TRUE(RunManual("U.htmurls"));
    SetYieldHook(nullptr);
    std::vector<std::string> told;
    for (const std::string& t : LogTexts())
        if (t.rfind("Not a list line", 0) == 0 || t.rfind("Refused", 0) == 0 ||
            t.rfind("Same file name", 0) == 0 || t.rfind("This URL was downloaded before", 0) == 0)
            told.push_back(t);
    const std::string name = "Refused file name (empty, absolute or outside the save folder): ";
    EXPECT_EQ(
        told,
        (std::vector<std::string>{
            "Not a list line, skipped (line 5): garbage",
            "Not a list line, skipped (line 6): SaveTo(x.csv)",
            "Not a list line, skipped (line 7): " + ok,
            name + "SaveTo(../Evil.html):" + ok,
            name + "SaveTo(" + TempPath("Abs.html") + "):" + ok,
            name + "SaveTo(  ):" + ok,
            "Refused URL (only http and https are fetched): SaveTo(F.html):file:///etc/passwd",
            "Refused URL (not a valid http or https address): "
            "SaveTo(P.html):UserName(u):Password(***):http://127.0.0.1:99999/a",
            "Refused URL (no address): SaveTo(E.html):",
            "Same file name as line 1, the one saved last stays: SaveTo(./Good.html):" +
                server.Url("/again"),
        }));
    for (const std::string& t : LogTexts()) EXPECT_EQ(t.find("s3cret"), std::string::npos) << t;
    EXPECT_FALSE(Exists(TempPath("Evil.html")));
    EXPECT_FALSE(Exists(TempPath("Abs.html")));
    EXPECT_EQ(Downloaded("U-HTM", "U.htmurls"), std::vector<std::string>{"Good.html"});
    EXPECT_EQ(server.Requests(), 2);
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 2);
    std::string lastSaved;
    for (const std::string& t : LogTexts())
        if (t.rfind("Attempt= 1 Saved URL=", 0) == 0) lastSaved = t;
    EXPECT_EQ(ReadFile(TempPath("U-HTM/Good.html")),
              lastSaved.find("/again") != std::string::npos ? "again" : "fine");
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

// Each refusal's box keeps its text; the log line before it names the list or the folder.
TEST_F(DownloadRunTest, ManualRunsWithoutAListOrAFolderDoNotStart) {
    form->Form_Load();
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();  // no list to choose
    EXPECT_EQ(LogTexts().back(), "No list of URLs in the program folder: " + TempFolder());
    WriteFile(TempPath("Typed.list"), "SaveTo(A):http://127.0.0.1/\r\n");
    WriteFile(TempPath("Other.eodurls"), "");
    form->RefreshComboBoxURLs();
    form->SetUrlListText("");
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();
    EXPECT_EQ(LogTexts().back(), "No list of URLs chosen.");
    form->SetUrlListText("Missing.eodurls");
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();
    EXPECT_EQ(LogTexts().back(), "List of URLs not found: " + TempPath("Missing.eodurls"));
    form->SetUrlListText("Typed.list");
    door_.QueueMessageAnswer(MsgAnswer::OK);
    form->mnuStartDownloading_Click();  // a list name of neither kind has no save folder
    EXPECT_EQ(LogTexts().back(), "No save folder for the list of URLs: " + TempPath("Typed.list"));
    const auto boxes = door_.CallsOf("message");
    ASSERT_EQ(boxes.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].text, "Problems with list of URLs! No downloading!");
        EXPECT_EQ(boxes[i].title, "Tarquel");
    }
    EXPECT_EQ(boxes[3].text, "Problems with save folder! No downloading!");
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
        EXPECT_EQ(LastLogText(),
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
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unxpected Downloader nemu activity - error!"});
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
