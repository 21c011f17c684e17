// The browser launcher and the start of other programs.
#include "BrowserLauncher.h"

#include "ActivityLog.h"
#include "AppState.h"
#include "Door.h"
#include "Errors.h"
#include "FileDialogs.h"
#include "FilePaths.h"
#include "Hooks.h"
#include "SmallRoutines.h"
#include "TextFile.h"

namespace vel {

namespace {

const char* const kBrowserIni = "Browser.ini";

std::string BrowserIniPath() {
    return JoinPath(ProgramFolderPath, kBrowserIni);
}

// Shows a one-button message box titled with the program's name.
void Notice(const std::string& text) {
    door().MessageBox(text, "Vellicor", MsgButtons::OK);
}

void ReportNotStarted(const std::string& program) {
    Notice("Program cannot be started!\r\n" + program);
}

// Starts the browser on the target once one is found; reports a browser that fails to start.
// Without a display nobody could see it (and a browser started there may take the terminal):
// the target is only logged.
void StartBrowserOn(const std::string& target) {
    if (!door().HasDisplay()) {
        WriteActivityLog("Not shown without a display: " + target);
        return;
    }
    // FindBrowser runs on every call, so a Browser.ini edited meanwhile takes effect.
    FindBrowser();
    if (BrowserPath.empty()) return;
    if (!door().OpenInBrowser(BrowserPath, target)) ReportNotStarted(BrowserPath);
}

}  // namespace

// Reads only the first line, up to its first comma, with leading spaces removed. For example, "
// /usr/bin/firefox,x" gives "/usr/bin/firefox". A missing file, an empty file or a read error
// gives an empty string.
std::string ReadBrowserIni() {
    const std::string path = BrowserIniPath();
    if (!FileExists(path)) return {};
    try {
        const auto lines = ReadTextLines(path);
        if (lines.empty()) return {};
        const std::string& first = lines.front();
        std::string field = first.substr(0, first.find(','));
        const size_t b = field.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : field.substr(b);
    } catch (const FileError&) {
        return {};
    }
}

// Order of search: the path from Browser.ini, then xdg-open, then a file dialog. Only a path
// chosen in the dialog is saved. BrowserPath is left empty when all three fail.
void FindBrowser() {
    BrowserPath = ReadBrowserIni();
    if (!FileExists(BrowserPath)) BrowserPath = door().FindProgram("xdg-open");
    if (!FileExists(BrowserPath)) {
        BrowserPath.clear();
        Notice("Internet browser not found - manual search is following.");
        BrowserPath = ShowOpenFileDialog(
            "Select internet browser supporting *.bmp images (iexplore.exe)!", "Programs (*)|*");
        YieldToEvents();
        if (!FileExists(BrowserPath)) {
            Notice("Internet browser not found!");
            BrowserPath.clear();
            return;
        }
        SaveBrowserIni();
    }
}

// A write failure is reported in a message box and is not thrown further.
void SaveBrowserIni() {
    try {
        WriteTextLines(BrowserIniPath(), {BrowserPath});
    } catch (const FileError& e) {
        Notice(std::string("Browser.ini cannot be written!\r\n") + e.what());
    }
}

void ShowFileInBrowser(const std::string& file) {
    if (!FileExists(file)) {
        Notice("File not found!");
        return;
    }
    StartBrowserOn(file);
}

void ShowFolderInBrowser(const std::string& folder) {
    // A file path is accepted here as well as a folder.
    if (!FolderExists(folder) && !FileExists(folder)) {
        Notice("Folder not found!");
        return;
    }
    StartBrowserOn(folder);
}

// The URL is passed on unchecked.
void ShowURLInBrowser(const std::string& url) {
    StartBrowserOn(url);
}

// Returns whether the program started. A failed start is also reported to the user with the
// program's path.
bool StartProgramOrReport(const std::string& program, const std::vector<std::string>& args,
                          WindowShow show) {
    if (door().StartProgram(program, args, show)) return true;
    ReportNotStarted(program);
    return false;
}

}  // namespace vel
