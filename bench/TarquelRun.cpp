// Tarquel's unattended run as the outage benchmarks start and read it.
#include "TarquelRun.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>

#include "BenchFiles.h"

namespace vel::bench {

namespace fs = std::filesystem;

namespace {

// The outage page is 2048 bytes, the size the servers' pages and every whole-file check compare
// against.
constexpr std::size_t kPageSize = 2048;

// The handler writes this and the wait loops read it, so it is a volatile sig_atomic_t; it stays 0
// until a signal comes and is never reset, and a later signal overwrites the number.
volatile std::sig_atomic_t g_signal = 0;

// Only records the signal, so the process keeps running and Run's loop can end Tarquel before
// failing.
void OnSignal(int signal) {
    g_signal = signal;
}

// For example, tv_sec 5 and tv_nsec 250000000 give 5.25; LastSaved subtracts two of these, both
// from the wall clock.
double Seconds(const timespec& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

// An empty mask and zero flags install one handler for all three signals.
void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool Interrupted() {
    return g_signal != 0;
}

// Built once on the first call, so every server and every check compares the same bytes.
const std::string& OutagePage() {
    static const std::string page = NumberedLinesPage(kPageSize, "of the daily page");
    return page;
}

// The error_code overloads make a missing or unreadable folder give 0, or the count so far,
// instead of throwing.
int Arrived(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".html" && it->path().filename().string()[0] != '.';
    return n;
}

// Removing any earlier folder of this name keeps an old run's files out of the counts and lets
// copy_file, which refuses an existing target, succeed.
TarquelRun::TarquelRun(const fs::path& folder, const fs::path& program, const std::string& name)
    : folder_(folder / name) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "saved");
    fs::copy_file(program, folder_ / "Tarquel");
}

// The list lines are "SaveTo(<n>.html):<url>" with CRLF ends. The parameters file holds the list's
// path, the save folder with a trailing slash and the result path. `started_` is taken just before
// the start, so file times are measured from it.
RunEnd TarquelRun::Run(int count, const std::function<std::string(int)>& url, double capSeconds,
                       const std::function<void(double seconds)>& watch) {
    count_ = count;
    url_ = url;
    std::string list;
    for (int i = 1; i <= count; ++i)
        list += "SaveTo(" + std::to_string(i) + ".html):" + url(i) + "\r\n";
    WriteText(folder_ / "Daily.eodurls", list);
    WriteText(folder_ / "Daily.dwnparams", (folder_ / "Daily.eodurls").string() + "\r\n" +
                                               SaveFolder().string() + "/\r\n" +
                                               (folder_ / "Daily.dwnresult").string() + "\r\n");
    QProcess process;
    process.setProcessEnvironment(UnattendedEnvironment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    EndWithParent(process);
    RunEnd end;
    QElapsedTimer clock;
    clock.start();
    ::clock_gettime(CLOCK_REALTIME, &started_);
    process.start(QString::fromStdString((folder_ / "Tarquel").string()),
                  {QString::fromStdString((folder_ / "Daily.dwnparams").string())});
    if (!process.waitForStarted(10000)) Fail("Tarquel did not start");
    // waitForFinished returns false on each 50 ms timeout, so every pass checks the signal flag,
    // then the cap, then calls `watch`; `watch` is not called on the pass that hits the cap.
    while (!process.waitForFinished(50)) {
        if (Interrupted()) {
            EndProcess(process);
            Fail("the benchmark was interrupted by a signal");
        }
        const double now = static_cast<double>(clock.elapsed()) / 1000.0;
        // The seconds are taken when the cap is seen, so a cap of 120 reports about 120 s, not
        // counting the time EndProcess waits.
        if (now >= capSeconds && !end.capped) {
            end.capped = true;
            end.seconds = now;
            EndProcess(process);
            break;
        }
        if (watch) watch(now);
    }
    // A run that ends by itself gets the nanosecond elapsed time.
    if (!end.capped) end.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // QProcess reports a process ended by a signal as CrashExit, so a killed run has -1 here.
    end.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return end;
}

// A file that is absent counts in neither total; with `body` null each file must hold the page.
Saved TarquelRun::Files(const Among& among,
                        const std::function<const std::string&(int)>& body) const {
    Saved saved;
    for (int i = 1; i <= count_; ++i) {
        if (among && !among(i)) continue;
        std::error_code ec;
        if (!fs::exists(SaveFolder() / (std::to_string(i) + ".html"), ec)) continue;
        (Holds(i, body ? body(i) : OutagePage()) ? saved.whole : saved.others) += 1;
    }
    return saved;
}

// The size is compared first, so a 2048-byte error page where 30 MB is expected is rejected
// without reading it.
bool TarquelRun::Holds(int n, const std::string& content) const {
    const fs::path file = SaveFolder() / (std::to_string(n) + ".html");
    std::error_code ec;
    return fs::file_size(file, ec) == content.size() && !ec && ReadText(file) == content;
}

double TarquelRun::LastSaved(const Among& among) const {
    double last = -1;
    for (int i = 1; i <= count_; ++i) {
        if (among && !among(i)) continue;
        const fs::path file = SaveFolder() / (std::to_string(i) + ".html");
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0 || ReadText(file) != OutagePage()) continue;
        last = std::max(last, Seconds(status.st_mtim) - Seconds(started_));
    }
    return last;
}

// A missing log reads as no lines, so every count is 0; an empty `also` matches any line.
int TarquelRun::LogLines(const std::string& text, const std::string& also) const {
    std::ifstream in(folder_ / "Tarquel.log");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(text) != std::string::npos &&
             (also.empty() || line.find(also) != std::string::npos);
    return n;
}

// Takes everything after the first "URL=" and strips trailing CR and spaces, so a CRLF log still
// matches the list's URLs exactly.
std::set<std::string> TarquelRun::GivenUpUrls() const {
    std::set<std::string> urls;
    std::ifstream in(folder_ / "Tarquel.log");
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("URL=");
        if (line.find("Given up") == std::string::npos || at == std::string::npos) continue;
        std::string url = line.substr(at + 4);
        while (!url.empty() && (url.back() == '\r' || url.back() == ' ')) url.pop_back();
        urls.insert(url);
    }
    return urls;
}

int TarquelRun::GivenUp(const Among& among) const {
    const std::set<std::string> named = GivenUpUrls();
    int n = 0;
    // Matches by exact string, so each list entry whose URL was given up counts, even when the
    // same URL appears twice.
    for (int i = 1; i <= count_; ++i) n += (!among || among(i)) && named.count(url_(i)) > 0;
    return n;
}

int TarquelRun::Unnamed(const Among& among) const {
    const std::set<std::string> named = GivenUpUrls();
    int n = 0;
    for (int i = 1; i <= count_; ++i) {
        std::error_code ec;
        n += (!among || among(i)) && named.count(url_(i)) == 0 &&
             !fs::exists(SaveFolder() / (std::to_string(i) + ".html"), ec);
    }
    return n;
}

void TarquelRun::Describe(const std::string& name, const RunEnd& end,
                          const std::string& note) const {
    const Saved s = Files();
    std::string ending;
    // A kill at the cap is reported instead of the exit status it caused.
    if (end.capped)
        ending = " (killed at its cap)";
    else if (end.exitCode != 0)
        ending = " (ended with status " + std::to_string(end.exitCode) + ")";
    std::fprintf(stderr,
                 "%s: %.1f s%s, %d of %d files whole, %d others; log: %d failed attempts, %d "
                 "outage lines (%d ended), %d given up (%d after their attempts)%s%s\n",
                 name.c_str(), end.seconds, ending.c_str(), s.whole, count_, s.others,
                 LogLines("Failed attempt"), LogLines("Outage of"), LogLines("Outage of", " ended"),
                 LogLines("Given up"), LogLines("Given up after attempt"), note.empty() ? "" : "; ",
                 note.c_str());
}

}  // namespace vel::bench
