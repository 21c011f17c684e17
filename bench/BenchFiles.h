// The files of the benchmarks that run programs beside them: whole text files written and read,
// the pages their servers answer with, the failure that ends a benchmark's body (its caller
// reports it and ends with status 1), how the programs they measure are started and run to their
// end, and curl as they run it for comparison.
#pragma once

#include <sys/prctl.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vel::bench {

// Ends the benchmark's body with the message, as an exception that its caller reports, so that
// what the body started (a server, a folder) is ended and removed on the way out.
[[noreturn]] inline void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// Writes the text as the whole file; Fail when it cannot be written.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) Fail("cannot write " + path.string());
}

// The whole file, "" when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A page of `size` bytes of numbered lines "Line <n> <text>\r\n" (the last one cut at the size).
inline std::string NumberedLinesPage(std::size_t size, const std::string& text) {
    std::string page;
    for (int line = 0; page.size() < size; ++line)
        page += "Line " + std::to_string(line) + " " + text + "\r\n";
    page.resize(size);
    return page;
}

// A program started beside the benchmark ends with it, however it ends.
inline void EndWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

// Ends the program: SIGTERM, then SIGKILL where it has not ended 10 s later.
inline void EndProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10000)) process.kill();
    process.waitForFinished(10000);
}

// The environment of a program that the benchmark measures as an unattended run: no display, and
// no proxy between it and the loopback servers.
inline QProcessEnvironment UnattendedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "http_proxy", "HTTP_PROXY",
          "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// The CPU seconds (user and system) of the children that have ended.
inline double ChildrenCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Finished {
    double seconds = 0;  // wall
    double cpu = 0;      // the whole process's
    int exitCode = 0;    // -1 when it did not end normally
};

// Runs the program in the environment to its end, its output dropped, ended with the benchmark.
// Fail when it does not start.
inline Finished RunToEnd(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    EndWithParent(process);
    const double cpu = ChildrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) Fail(program.toStdString() + " did not start");
    process.waitForFinished(-1);
    Finished f;
    f.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    f.cpu = ChildrenCpuSeconds() - cpu;
    f.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return f;
}

// The curl program; Fail when it is not installed.
inline QString CurlProgram() {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) Fail("curl is not installed");
    return curl;
}

// The lines of curl's config file that save the URL into the file.
inline std::string CurlConfigEntry(const std::string& url, const std::filesystem::path& output) {
    return "url = \"" + url + "\"\noutput = \"" + output.string() + "\"\n";
}

// How the benchmarks run curl beside Tarquel: five transfers at a time, as Tarquel's, and quiet
// but for errors; the entries of the config file, and the options after these.
inline QStringList CurlParallelArguments(const std::filesystem::path& config,
                                         const QStringList& options = {}) {
    return QStringList{"--parallel", "--parallel-max", "5", "--silent", "--show-error"} + options +
           QStringList{"--config", QString::fromStdString(config.string())};
}

}  // namespace vel::bench
