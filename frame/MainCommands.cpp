// The commands of the main window.
#include "MainCommands.h"

#include <algorithm>
#include <optional>

#include "ActivityLog.h"
#include "AppPaths.h"
#include "AppState.h"
#include "BrowserLauncher.h"
#include "DirectoryListing.h"
#include "Door.h"
#include "EntryPoints.h"
#include "FileDialogs.h"
#include "FilePaths.h"
#include "FolderHold.h"
#include "Hooks.h"
#include "HtmlReport.h"
#include "MainWindowView.h"
#include "SmallRoutines.h"
#include "StartUp.h"
#include "VectorStores.h"

namespace vel {

// Toolbar1_ButtonClick dispatches on the key, and each of these eight keys has a branch there.
const std::array<ToolbarButton, 8> kToolbarButtons{{
    {"HELP", "help", "Show basic information about program."},
    {"DEMO", "demo", "Load  demo History.mdb and execute Market Timing demo"},
    {"EDIT", "edit", "Edit selected Autorun file."},
    {"AUTO", "autorun", "Execute selected Autorun file"},
    {"LOAD", "load", "Load History.mdb corresponding to Autorun file."},
    {"FIND", "find", "Find History.mdb and load it into memory"},
    {"CHARTS", "charts", "Show Charts form"},
    {"EXIT", "exit", "Program termination"},
}};

namespace {

// The dialog of every command that works on a history database. Returns the chosen path;
// "" when cancelled, and "" after a beep when the chosen file does not exist.
std::string ChooseHistoryDatabase() {
    // An empty result means the dialog was cancelled. The filter string holds a description and a
    // file pattern separated by "|".
    const std::string path =
        ShowOpenFileDialog("Select History.mdb database", "Database (History.mdb)|history.mdb");
    if (path.empty()) return {};
    // A chosen file that does not exist only beeps, with no message. The caller receives ""
    // exactly as on a cancel.
    if (!FileExists(path)) {
        door().Beep();
        return {};
    }
    return path;
}

// Runs a split command on a chosen database.
template <class F>
void RunOnChosenDatabase(const F& entry, const std::string& name) {
    const std::string path = ChooseHistoryDatabase();
    // The entry point runs only when a database was chosen, and it receives the path as an extra
    // argument.
    if (!path.empty()) RunEntryPoint(entry, name, path);
}

void TakeAutorunFileName() {
    // The autorun commands read the global AutoRunFileName. The three autorun commands call this
    // first, so they always use the list's current, trimmed text.
    AutoRunFileName = TrimBlanks(AutorunListText());
}

}  // namespace

const char* const kRegionalSettingsRemark =
    "You have to use English(US) regional settings when downloading EOD stock history from "
    "YAHOO!";

void frmMain_Form_Load() {
    // The dialogs' starting folder is set first, and the history-dependent commands are disabled
    // before the vector stores are created. The YieldToEvents calls between steps let the window
    // repaint.
    CommonDialogFolder = ProgramFolderPath;
    YieldToEvents();
    DisableMainCommands();
    CreateVectorStores();
    ClearMainStatusLabels();
    SetMainLabel(MainLabel::Remark, kRegionalSettingsRemark);
    YieldToEvents();
    RefreshComboBoxOfAutoRunFiles();
    YieldToEvents();
}

void RefreshComboBoxOfAutoRunFiles() {
    std::vector<std::string> names;
    // With no program folder the list is filled empty, without any directory search.
    if (!ProgramFolderPath.empty())
        names = ListDirectory(ProgramFolderPath, "*.autorun", EntryKind::Files);
    // Only the first names are kept. For example, 1200 ".autorun" files leave the first 1000 in
    // the list.
    if (names.size() > static_cast<size_t>(kMaxAutorunListItems))
        names.resize(kMaxAutorunListItems);
    SetAutorunList(names);
    YieldToEvents();
}

void Toolbar1_ButtonClick(const std::string& key) {
    if (key == "help")
        mnuViewHelpFile_Click();
    else if (key == "demo")
        mnuDemonstration_Click();
    else if (key == "edit")
        mnuEditAutorunFile_Click();
    else if (key == "autorun")
        mnuAutorun_Click();
    else if (key == "load")
        mnuLoad_Click();
    else if (key == "find")
        mnuLoadHistory_Click();
    else if (key == "charts")
        mnuStockChartsAndScreening_Click();
    else if (key == "exit")
        mnuEndOfProgram_Click();  // closing the main window ends the program
}

void DownloadingTimer_Timer() {
    if (FileExists(DwnResultFilePath)) {
        DownloadFinished = true;
        // Setting the interval to 0 stops the timer, so DownloadFinished is set once per download,
        // on the first tick that finds the result file.
        SetDownloadingTimerInterval(0);
    }
}

void mnuLoadHistory_Click() {
    // A second long command only beeps, before anything of the running one is touched.
    if (RefusedWhileBusy()) return;
    const std::string path = ChooseHistoryDatabase();
    if (path.empty()) return;
    // A failed load keeps the previous history: its label and its commands come back.
    const std::string loadedBefore = MainLabelText(MainLabel::LoadedStockData);
    const bool commandsBefore = HistoryCommandsEnabled();
    HistoryDatabasePath = path;
    ClearMainStatusLabels();
    DisableMainCommands();
    // The paths that come from the new database are set before the load entry point runs: first
    // those from the database, then those from the data folder.
    SetPathsFromHistoryDatabase();
    SetPathsFromDataFolder();
    const bool loaded = RunEntryPoint(HistoryCommands.LoadHistory, "LoadHistory");
    // The progress display is reset whether or not the load succeeded.
    ResetProgressDisplay();
    SetMainLabel(MainLabel::LoadedStockData, loaded ? HistoryDatabasePath : loadedBefore);
    if (loaded || commandsBefore) EnableMainCommands();
}

void mnuImportFromText_Click() {
    RunEntryPoint(HistoryCommands.ImportHistoryFromText, "ImportHistoryFromText");
}

void mnuEstimateSplitEvents_Click() {
    RunOnChosenDatabase(HistoryCommands.EstimateSplitEvents, "EstimateSplitEvents");
}

void mnuEditEstimatedStockSplits_Click() {
    RunOnChosenDatabase(HistoryCommands.EditSplitEvents, "EditSplitEvents");
}

void mnuUpdateSplitCoeficients_Click() {
    RunOnChosenDatabase(HistoryCommands.UpdateSplitCoefficients, "UpdateSplitCoefficients");
}

void mnuRemoveSplitCoeficients_Click() {
    RunOnChosenDatabase(HistoryCommands.RemoveSplitCoefficients, "RemoveSplitCoefficients");
}

void mnuViewSplitCoeficients_Click() {
    const std::string path = ChooseHistoryDatabase();
    if (path.empty()) return;
    // This report goes to the program folder, whereas mnuUserAdjustedSplits_Click writes the
    // report of the same name into RESULTS.
    const std::string report = JoinPath(ProgramFolderPath, "UserAdjustedStockSplits.html");
    if (RunEntryPoint(HistoryCommands.WriteUserAdjustedSplitsReport,
                      "WriteUserAdjustedSplitsReport", path, report))
        ShowFileInBrowser(report);
}

void mnuDownloadFromWeb_Click() {
    // The downloader is started maximized with no arguments and is not waited for. If it cannot be
    // started, StartProgramOrReport reports it in a message.
    StartProgramOrReport(JoinPath(ProgramFolderPath, "Tarquel"), {}, WindowShow::Maximized);
}

void mnuDemonstration_Click() {
    RunEntryPoint(AutomationCommands.RunDemonstrationMode, "RunDemonstrationMode");
}

void mnuAutorun_Click() {
    TakeAutorunFileName();
    RunEntryPoint(AutomationCommands.RunAutorunMode, "RunAutorunMode");
}

void mnuLoad_Click() {
    TakeAutorunFileName();
    RunEntryPoint(AutomationCommands.RunAutorunLoadHistory, "RunAutorunLoadHistory");
}

void mnuEditAutorunFile_Click() {
    TakeAutorunFileName();
    OpenInTextEditorOrReport(JoinPath(ProgramFolderPath, AutoRunFileName), "Vellicor");
}

void mnuStockChartsAndScreening_Click() {
    ShowChartsScreen();
}

bool ShowChartsScreen() {
    // The child windows are cascaded before the chart window is shown.
    ArrangeChildWindows(ArrangeMode::Cascade);
    const bool shown = RunEntryPoint(ChartsCommands.ShowChartWindow, "ShowChartWindow");
    YieldToEvents();
    return shown;
}

void mnuFindPseudoSplits_Click() {
    // The fixed RESULTS page is opened only when the entry point reports success.
    if (RunEntryPoint(HistoryCommands.WritePseudoSplitsReport, "WritePseudoSplitsReport"))
        ShowFileInBrowser(JoinPath(ResultsFolderPath, "PseudoSplits.html"));
}

void mnuUserAdjustedSplits_Click() {
    // A missing or unset history database only beeps. This check comes before the hold, so nothing
    // is created.
    if (HistoryDatabasePath.empty() || !FileExists(HistoryDatabasePath)) {
        door().Beep();
        return;
    }
    const std::string report = JoinPath(ResultsFolderPath, "UserAdjustedStockSplits.html");
    // Held before RESULTS is made, so that a refused command makes nothing.
    std::optional<FolderHold> hold;
    // The hold stays in the optional until the function returns, so it covers both the report
    // write and the browser start.
    if (!HoldResultsFolder(hold)) return;
    if (RunEntryPoint(HistoryCommands.WriteUserAdjustedSplitsReport,
                      "WriteUserAdjustedSplitsReport", HistoryDatabasePath, report))
        ShowFileInBrowser(report);
}

void mnuViewHelpFile_Click() {
    ShowFileInBrowser(JoinPath(ProgramFolderPath, "VellicorHelp.html"));
}

void mnuViewFAQ_Click() {
    ShowFileInBrowser(JoinPath(ProgramFolderPath, "faq.html"));
}

void mnuVisitProgramWebSite_Click() {
    ShowFileInBrowser(ProgramWebPageAddress());
}

void mnuMailOpinion_Click() {
    ShowFileInBrowser(JoinPath(ProgramFolderPath, "opinion.html"));
}

void mnuShowProgramFolder_Click() {
    ShowFolderInBrowser(ProgramFolderPath);
}

void mnuCascade_Click() {
    ArrangeChildWindows(ArrangeMode::Cascade);
    YieldToEvents();
}

void mnuTileHorizontally_Click() {
    ArrangeChildWindows(ArrangeMode::TileHorizontal);
    YieldToEvents();
}

void mnuTileVertically_Click() {
    ArrangeChildWindows(ArrangeMode::TileVertical);
    YieldToEvents();
}

namespace {

// Stops an unattended run that is still active, as a failure with the reason; true when one was.
bool StopActiveRun(const std::string& why) {
    // Without a registered stop command, no run counts as stopped. An exception thrown by the stop
    // still counts as a stopped run, which makes the end status 1.
    if (!AutomationCommands.StopActiveRun) return false;
    try {
        return AutomationCommands.StopActiveRun(why);
    } catch (const std::exception&) {
        // The program ends all the same, as after a failed run.
        return true;
    }
}

// The status of an end that stopped no run: that of the run the command line named, once it has
// ended; otherwise `withoutRun`.
int StatusOfTheEndedRunOr(int withoutRun) {
    // A negative CommandLineRunStatus means no command-line run has ended. For example, a run that
    // ended with 0 gives 0 whatever `withoutRun` is.
    return CommandLineRunStatus >= 0 ? CommandLineRunStatus : withoutRun;
}

}  // namespace

void mnuEndOfProgram_Click() {
    const std::string why = "The run was stopped by the end of the program!";
    // The || short-circuits: an unbegun start is stopped only when no active run was stopped.
    // Either kind of stop gives status 1.
    const bool stopped = StopActiveRun(why) || StopUnfinishedStart(why);
    EndProgram(stopped ? 1 : StatusOfTheEndedRunOr(0));
}

void EndProgramOnSignal() {
    const std::string why = "The run was stopped by a signal!";
    const bool stopped = StopActiveRun(why) || StopUnfinishedStart(why);
    // With no run stopped and none ended, a headless program ends with 1 on a signal, while one
    // with a display ends with 0.
    EndProgram(stopped ? 1 : StatusOfTheEndedRunOr(door().HasDisplay() ? 0 : 1));
}

void EndProgram(int status) {
    // The log line is written before the door is asked to end the process.
    WriteActivityLog("Exiting Vellicor.");
    door().EndProcess(status);
}

}  // namespace vel
