// The files of the benchmarks that run programs beside them: whole text files written and read,
// the pages their servers answer with, the failure that ends a benchmark's body (its caller
// reports it and ends with status 1), and how the programs they measure are started.
#pragma once

#include <sys/prctl.h>

#include <QProcess>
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

}  // namespace vel::bench
