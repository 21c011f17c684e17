// The download window's procedures without its widgets: the list of URL lists, the download
// run (list, save folder, note file, dispatch over the five download controls, retries, the
// final wait, break and quit) and the window's state (status text, indicator, list choice,
// commands). The run is event driven: it dispatches what it can, returns to the event loop,
// and goes on when a control's attempt is answered or ends, or when its timer falls due. Which
// URL goes next, when a failed one goes again and when one is given up, its schedule says
// (DownloadSchedule); the form looks at the list's entries, drives the controls and keeps the
// save folder's lock and the result file. The window installs itself as the view.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CurlTransport.h"
#include "Door.h"
#include "DownloadSchedule.h"
#include "UrlListFile.h"
#include "ctlURLDownload.h"

namespace vel {

class FolderLock;

// What shows the download window's state; every call comes on the user-interface thread.
class DownloadFormView {
public:
    virtual ~DownloadFormView() = default;
    virtual void ShowStatusText(const std::string& text) = 0;
    // The indicator changes with every pass of the scheduler: the view may show it later.
    virtual void ShowIndicator(const std::string& text) = 0;
    // Replaces the items of the list box and shows the text (the selected item, or "").
    virtual void ShowUrlLists(const std::vector<std::string>& items, const std::string& text) = 0;
    virtual void ShowListChoiceVisible(bool visible) = 0;
    // The toolbar buttons "urls", "download", "generate" and "break".
    virtual void ShowRunCommandsEnabled(bool enabled) = 0;
};

class DownloadForm : public QObject {
    Q_OBJECT

public:
    static constexpr int kControlCount = 5;
    // The time-out the run gives every attempt, in seconds (ctlURLDownload::ProcessTimeOut).
    static constexpr std::int16_t kProcessTimeOut = 60;
    // The timings of the schedules of the runs from now on (tests shorten them).
    static void SetScheduleTimings(const DownloadSchedule::Timings& timings);

    // A form whose controls run their transfers over `transport`; null: over libcurl, with a
    // transport of its own.
    explicit DownloadForm(Transport* transport = nullptr, QObject* parent = nullptr);
    ~DownloadForm() override;

    // Control n, 1 to 5 (ctlURLDownload1 .. ctlURLDownload5).
    ctlURLDownload& Control(int n);
    // The form's own transport over libcurl (none when it was given another).
    CurlTransport& Curl() { return *curl_; }

    // ---- the window's state --------------------------------------------------------------
    const std::string& StatusText() const { return statusText_; }
    const std::string& IndicatorText() const { return indicatorText_; }
    const std::vector<std::string>& UrlListItems() const { return urlListItems_; }
    const std::string& UrlListText() const { return urlListText_; }
    // The list box's text as the user chose or typed it.
    void SetUrlListText(const std::string& text) { urlListText_ = text; }
    bool ListChoiceVisible() const { return listChoiceVisible_; }
    void SetListChoiceVisible(bool visible);
    bool RunCommandsEnabled() const { return runCommandsEnabled_; }
    void SetRunCommandsEnabled(bool enabled);
    std::int16_t IndicatorCounter = 0;
    // The valid lines of the current run's list.
    std::vector<std::string> Entries;
    // True from the start of a run's dispatch to its end, break or quit.
    bool IsRunning() const { return phase_ != Phase::Idle; }

    // Ends the process; the program leaves it at the door's end, tests record it.
    std::function<void(int status)> endProgram;
    // The descriptor of the lock that the program that started this one handed it
    // (TakeHandedLock), or -1: the next run works under it when it is its save folder's lock.
    void SetHandedLock(int descriptor) { handedLock_ = descriptor; }

    // ---- procedures ------------------------------------------------------------------------
    void Form_Load();
    // Refills the list box with the program folder's ".eodurls" and then ".htmurls" files.
    void RefreshComboBoxURLs();
    // URLListPath = the program folder & the list box text, or "" when there is no such file.
    void GetURLListPath();
    // One download run: the list, its save folder, the folder's preparation, the dispatch.
    void StartDownloading();
    void LoadAndSaveByURLlist(const std::string& listPath, const std::string& saveFolder);
    // One pass over the controls 5 to 1: the lowest-numbered free one (idle, saved or failed:
    // the run takes a failed URL back and decides when it goes again), or nullptr.
    ctlURLDownload* FindFreeDownloader();
    // One pass of the final wait: true when no control runs any more and no URL waits (for a
    // pause, its host's pace or the end of an outage), and then (without a break) the result
    // becomes "OK" (unless an old file that could not be deleted remains) and is written.
    bool EndDownloading();
    // Cancels the five controls.
    void BreakDownloading();
    void mnuStartDownloading_Click();
    void mnuBreakDownloading_Click();
    // Breaks, writes the result, unloads the window and ends the program. Also the window's
    // close command and SIGTERM.
    void mnuQuitDownloading_Click();
    void mnuEditListOfURLs_Click();
    // Shows the URL list generator modally (through the door, so not while no window may
    // block); a generation refreshes the list box.
    void mnuGeneratingURLs_Click();
    void Toolbar_ButtonClick(const std::string& key);
    // Gives each control the window's width less twice the controls' left edge (at least the
    // control minimum), unless the window is minimized or not larger than the minimum size.
    void Form_Resize(int width, int height, bool minimized, int controlLeft);
    // Writes the result file and logs "Exiting Tarquel." (once).
    void Form_Unload();

    void SetView(DownloadFormView* view);

    static constexpr int kMinimumWindowSize = 200;
    static constexpr int kMinimumControlWidth = 67;

signals:
    // A run ended (all transfers waited out, a break, or nothing to download).
    void runEnded();

private:
    enum class Phase { Idle, Dispatching, Waiting };

    // Takes up what fell due, dispatches what may go now to the free controls, and runs the
    // final wait, as far as it can go now (nothing when no run is under way); then sets the run's
    // timer for what falls due next.
    void Pump();
    // Starts what the schedule chooses on the free controls, looking at the list's entries that
    // it asks for.
    void Dispatch();
    // Looks at the list's entry when it comes up: its name and address (refused ones are
    // logged, with why), and its file (one there from before is logged and skipped; one that an
    // earlier entry of the run downloads is logged, naming that entry's line, and downloaded
    // again). True when it is to be downloaded; `origin` is then its host's. `lookedMissing`:
    // nothing stands under its name, nor will before its first attempt writes it.
    bool Look(int entry, std::string& origin, bool& lookedMissing);
    // Hands the entry to the control and starts its attempt.
    void StartEntry(ctlURLDownload& control, int entry, bool lookedMissing);
    // The control's attempt of an entry of the run was answered (`served`: its answer came
    // whole and is no refusal, before its file is written), or ended.
    void NoteAnswer(ctlURLDownload& control, bool served);
    void NoteAttemptEnded(ctlURLDownload& control);
    // Stops the attempts that the schedule takes back.
    void StopAttempts(const std::vector<int>& entries);
    // The status line: the run's trouble (a host out and when its next probe goes, or a host's
    // lowered pace) while it lasts, else the run's own text.
    void ShowTrouble(std::int64_t now);
    // Sets the run's one timer for the earliest time after the start of the last pass at which
    // something falls due (at once for what fell due while the pass ran).
    void ArmWake();
    // Stops the run's timer.
    void StopWake();
    // Stops the run's timer and forgets its schedule.
    void ClearSchedule();
    // The end of a run: the closing status text and beep, and in automatic mode the quit. A run
    // that was not broken off ends at " End of downloading! " n " saved, " m " given up", then
    // ", " k " skipped as downloaded before" where there were any, ".", and " " p " list lines past
    // the first 10000 left out." where the list held more.
    void FinishRun();
    void SetStatus(const std::string& text);
    void AdvanceIndicator(int shownOffset);
    // Makes the save folder when it is missing and takes its lock, through the handed lock when
    // that is the folder's; true also when there is no folder to lock because the preparation
    // refuses it. False, after the log line and the message, when another run, import or command
    // holds it or it cannot be taken; an automatic run then ends with status 1 without writing
    // its result file.
    bool HoldSaveFolder();

    std::unique_ptr<CurlTransport> curl_;  // the form's own transport, when it has one
    Transport& transport_;
    std::array<std::unique_ptr<ctlURLDownload>, kControlCount> controls_;
    DownloadFormView* view_ = nullptr;
    std::string statusText_;
    std::string runText_;  // the status text of the run under way, without its trouble
    std::string indicatorText_;
    std::vector<std::string> urlListItems_;
    std::string urlListText_;
    bool listChoiceVisible_ = true;
    bool runCommandsEnabled_ = true;
    Phase phase_ = Phase::Idle;
    int count_ = 0;
    std::unique_ptr<DownloadSchedule> schedule_;      // of the run under way
    TimerId wake_ = 0;                                // the run's timer, 0 when none
    std::int64_t wakeAt_ = DownloadSchedule::kNever;  // when it falls due
    std::int64_t pumpedAt_ = 0;                       // the start of the scheduler's last pass
    unsigned runs_ = 0;                               // counts the runs begun
    bool inPump_ = false;
    bool pumpAgain_ = false;
    bool quitting_ = false;
    bool unloaded_ = false;
    std::unique_ptr<FolderLock> saveFolderLock_;  // held by a run, from its preparation
    int handedLock_ = -1;                         // a handed lock no run has taken yet

    // What the run's list holds beyond its entries: the list file's line of each entry, the valid
    // lines left out past the limit, and the line of the first entry looked at of each save name.
    std::vector<int> entryLines_;
    int pastLimit_ = 0;
    std::map<std::string, int> firstLineOfName_;
    // What became of the run's URLs: looked at and to be downloaded, saved (each once), and
    // skipped as downloaded before.
    int wanted_ = 0;
    int saved_ = 0;
    int downloadedBefore_ = 0;
};

}  // namespace vel
