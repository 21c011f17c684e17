// The pieces that the benchmarks of Tarquel's trouble share: their setting, servers and figures.
#include "TarquelCases.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Bench.h"
#include "BenchFiles.h"
#include "LoopbackPort.h"

namespace vel::bench {

namespace fs = std::filesystem;

// A socket bound but not listening still holds the port, so connections to it are refused; only a
// listening socket gets the backlog of 4096. When the socket call fails, port_ is -1 and the
// constructor fails.
Socket::Socket(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = fd_ >= 0 ? vel::testing::BindLoopback(fd_) : -1;
    if (port_ < 0 || (listening && ::listen(fd_, 4096) != 0)) Fail("no loopback socket");
}

Socket::~Socket() {
    ::close(fd_);
}

std::string Socket::Url(int n) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/f/" + std::to_string(n) + ".html";
}

Nginx::Nginx(const fs::path& folder, const std::string& locations, const std::string& http,
             bool accessLog)
    : folder_(folder) {
    if (vel::testing::TestNginx::Program().empty())
        Fail("nginx is not installed (tools/ensure-deps.sh installs it)");
    fs::create_directories(folder / "www");
    WriteText(folder / "www" / "page.html", OutagePage());
    // Unless accessLog is set, "access_log off;" goes in front of the locations, indented to match
    // them.
    if (!nginx_.Start((folder / "server").string(), (folder / "www").string(),
                      (accessLog ? "" : "access_log off;\n    ") + locations, http))
        Fail(nginx_.Error());
}

void Nginx::Restart() {
    // Tries the restart up to 21 times, 200 ms apart, so it waits about 4 s in all before it fails
    // with nginx's error.
    for (int tries = 0; !nginx_.Restart(); ++tries) {
        if (tries == 20) Fail(nginx_.Error());
        ::usleep(200000);
    }
}

// The file's presence is the flag, so an empty file is enough; removal errors, such as the file
// being absent already, go into ec and are ignored.
void Nginx::SetFlag(bool on) {
    std::error_code ec;
    if (on)
        WriteText(Flag(folder_), "");
    else
        fs::remove(Flag(folder_), ec);
}

std::string Nginx::ServerFile(const std::string& name) const {
    return ReadText(folder_ / "server" / name);
}

std::string PacedPages(const std::string& first) {
    // With burst=10000, requests beyond the zone's rate wait their turn instead of being refused;
    // every path under /f/ gets page.html.
    return "location /f/ {\n      " + first +
           "\n      limit_req zone=pace burst=10000;\n      try_files /page.html =404;\n    }";
}

Setting::Setting() : app(argc, argv) {
    // The folder is named by the process id and emptied first, so one run never sees another's
    // files; Tarquel is looked for beside this benchmark's own executable.
    folder = fs::temp_directory_path() / ("tarquel-trouble-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    program = fs::read_symlink("/proc/self/exe").parent_path() / "Tarquel";
    if (!fs::exists(program)) Fail("no Tarquel in " + program.parent_path().string());
}

Setting::~Setting() {
    // With VELLICOR_BENCH_KEEP set, the folder is kept and its path printed.
    if (std::getenv("VELLICOR_BENCH_KEEP") != nullptr) {
        std::fprintf(stderr, "kept: %s\n", folder.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void Guarded(const std::function<void(Setting&)>& body) {
    CatchSignals();
    try {
        // Setting lives inside the try, so unwinding destroys it, and its folder is removed,
        // before the message is printed and the process exits with 1.
        Setting s;
        body(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
}

std::vector<std::string> Figures(const std::vector<std::string>& cases,
                                 const std::vector<std::string>& kinds) {
    std::vector<std::string> names;
    // Cases form the outer loop: {"a","b"} with {"x","y"} gives a_x, a_y, b_x, b_y.
    for (const std::string& c : cases)
        for (const std::string& kind : kinds) names.push_back(c + "_" + kind);
    return names;
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

void Report(const std::string& name, double value, const char* unit) {
    report(name.c_str(), value, unit);
}

void ReportEnd(const std::string& name, const RunEnd& end) {
    Report(name + "_seconds", end.seconds, "s");
    Report(name + "_capped", end.capped ? 1 : 0, "runs");
}

void ReportFiles(const std::string& name, const TarquelRun& run, int good, const Among& isGood) {
    // Lost counts the good files that are not whole; errors counts the files of any kind that fall
    // into others.
    Report(name + "_lost", good - run.Files(isGood).whole, "files");
    Report(name + "_errors", run.Files().others, "files");
}

void Flapping(const std::string& name, int pages, double down, double up, double cap) {
    Guarded([&](Setting& s) {
        PacedNginx nginx(s.folder / "nginx");
        TarquelRun run(s.folder, s.program, "run");
        double start = -1;
        bool isDown = false;
        int outages = 0;
        const RunEnd end = run.Run(
            pages, [&](int i) { return nginx.Url(i); }, cap,
            [&](double now) {
                // The cycle starts only when the first file has arrived, so the outages fall
                // during transfers.
                if (start < 0) {
                    if (Arrived(run.SaveFolder()) > 0) start = now;
                    return;
                }
                // Up first, then down, within each period of up+down: with up 10 and down 5,
                // fmod(12, 15) = 12 means down, and fmod(16, 15) = 1 means up.
                const bool shouldBeDown = std::fmod(now - start, up + down) >= up;
                if (shouldBeDown && !isDown) {
                    nginx.Stop();
                    ++outages;
                } else if (!shouldBeDown && isDown) {
                    nginx.Restart();
                }
                // isDown makes nginx stop and restart only at an edge, and each stop counts as one
                // outage.
                isDown = shouldBeDown;
            });
        run.Describe(name, end, std::to_string(outages) + " outages");
        ReportFiles(name, run, pages);
        ReportEnd(name, end);
    });
}

}  // namespace vel::bench
