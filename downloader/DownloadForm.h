// The download window's procedures without its widgets: the list of URL lists, the download
// run (list, save folder, note file, dispatch over the five download controls, retries, the
// final wait, break and quit) and the window's state (status text, indicator, list choice,
// commands). The run is event driven: it dispatches what it can, returns to the event loop,
// and goes on when a control's attempt ends or one of its timers falls due. Which URL goes
// next, and when a failed one goes again, follows the health of its host and of the save folder
// (Outages). The window installs itself as the view.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CurlTransport.h"
#include "Door.h"
#include "Outages.h"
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
    // The deadline the run gives every attempt, in seconds.
    static constexpr std::int16_t kProcessTimeOut = 60;
    // A failed attempt of a URL that has attempts left goes again after a pause that starts at
    // kFirstRetryPauseMs and doubles from one attempt to the next (at most kMaxRetryPauseMs),
    // behind the URLs that have not failed; meanwhile its control takes the next URL. Which of
    // its failures count, when its host's URLs wait and when they are given up, Outages says.
    static constexpr std::int64_t kFirstRetryPauseMs = 1000;
    static constexpr std::int64_t kMaxRetryPauseMs = 64000;
    // The first retry pause and the outage timings of the runs from now on (tests shorten them).
    static void SetFirstRetryPauseMs(std::int64_t ms);
    static void SetOutageTimings(const Outages::Timings& timings);

    explicit DownloadForm(QObject* parent = nullptr);
    ~DownloadForm() override;

    // Control n, 1 to 5 (ctlURLDownload1 .. ctlURLDownload5).
    ctlURLDownload& Control(int n);
    CurlTransport& Transport() { return transport_; }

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
    // becomes "OK" and is written.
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

    using Place = Outages::Place;
    // Where an entry of the run stands.
    enum class Status { Fresh, Waiting, Pausing, Running, Done };
    struct EntryState {
        Status status = Status::Fresh;
        Place host = -1;            // known once the entry was looked at
        std::int16_t attempts = 0;  // attempts that counted against it
        bool failed = false;        // it failed: its attempts go behind the URLs that have not
        bool stalled = false;       // an attempt of it stalled or met its deadline
        bool givenUp = false;       // by its attempts (an outage that explains them revives it)
        Place probe = -1;           // the place its attempt under way probes, -1 none
    };
    // The entries of a host that wait to go, those that never failed first.
    struct HostQueue {
        std::deque<int> fresh;
        std::deque<int> failed;
    };

    // Dispatches what may go now to the free controls, and runs the final wait, as far as it can
    // go now (nothing when no run is under way); then sets the run's timer for what falls due.
    void Pump();
    // Starts entries on free controls, the save folder's probe first, then the probes of hosts,
    // then the entries that waited and the list, then the entries that go again after a failure.
    void Dispatch();
    // The entry to start next and the place it probes (-1 none), or false when none may go now.
    // `lookedMissing`: its look has just found nothing under its save name.
    bool Choose(int& entry, Place& probed, bool& lookedMissing);
    // The next entry that may go as an attempt (no probe) now: the waiting ones of the hosts
    // that may be asked, in list order, then the list's next ones (each looked at when it comes
    // up, set to wait while its host may not be asked now, given up when its host is), then the
    // failed ones. `forFolder`: for the save folder's probe (whose outage holds no host).
    bool TakeNext(std::int64_t now, bool forFolder, int& entry, bool& lookedMissing);
    // A waiting entry of the host for its probe: one that never failed, else one that did not
    // stall, else the first.
    bool TakeProbe(Place host, int& entry);
    // Looks at the list's entry when it comes up: its name and address (refused ones are
    // logged), its host, and its file (one there from before is logged and skipped). True when
    // it is to be downloaded.
    bool Look(int entry, bool& lookedMissing);
    // Hands the entry to the control and starts its attempt.
    void StartEntry(ctlURLDownload& control, int entry, Place probed, bool lookedMissing);
    // Takes the outcome of an attempt of the run to the health of its host and of the save
    // folder, and decides where its entry goes: done, again after a pause, waiting, or given up.
    void NoteAttemptEnded(ctlURLDownload& control);
    // An attempt of the entry that an outage explains counts no more (a URL given up by its
    // attempts waits again).
    void Refund(int entry);
    // The entry waits for its host (its pace, its outage) or a control.
    void Hold(int entry);
    // Gives the entry up in the outage of the place, logged; without a place, in that of its host
    // or of the save folder, whichever was given up.
    void GiveUp(int entry, Place place);
    void GiveUp(int entry);
    // The place's outage ended: its log line, and its probes under way are attempts like others.
    void OutageEnded(Place place);
    void OutageBegan(Place place);
    // Gives up the places whose outage reached its limit, and their waiting entries.
    void GiveUpExpired(std::int64_t now);
    // The entries whose pause before their next attempt has ended wait to go.
    void TakeDuePauses(std::int64_t now);
    // Whether an entry of the run waits (not yet looked at, waiting, or pausing).
    bool EntriesWait() const;
    // Whether the place's outage holds the host's entries: the host's own, or the save folder's.
    static bool Covers(Place place, Place host);
    // The number of waiting entries of the place (the save folder: of every host).
    std::size_t Waiting(Place place) const;
    // Sets the run's one timer for the earliest time after the start of the last pass at which
    // something falls due (at once for what fell due while the pass ran).
    void ArmWake();
    // Stops the run's timer.
    void StopWake();
    // Stops the run's timer and forgets its entries and hosts.
    void ClearSchedule();
    // The end of a run: the closing status text and beep, and in automatic mode the quit.
    void FinishRun();
    void SetStatus(const std::string& text);
    void AdvanceIndicator(int shownOffset);
    // Makes the save folder when it is missing and takes its lock, through the handed lock when
    // that is the folder's; true also when there is no folder to lock because the preparation
    // refuses it. False, after the log line and the message, when another run, import or command
    // holds it or it cannot be taken; an automatic run then ends with status 1 without writing
    // its result file.
    bool HoldSaveFolder();

    CurlTransport transport_;
    std::array<std::unique_ptr<ctlURLDownload>, kControlCount> controls_;
    DownloadFormView* view_ = nullptr;
    std::string statusText_;
    std::string indicatorText_;
    std::vector<std::string> urlListItems_;
    std::string urlListText_;
    bool listChoiceVisible_ = true;
    bool runCommandsEnabled_ = true;
    Phase phase_ = Phase::Idle;
    int next_ = 0;  // the list's next entry to look at
    int count_ = 0;
    std::unique_ptr<Outages> outages_;         // of the run under way
    std::vector<EntryState> entries_;          // by entry, from 1
    std::vector<HostQueue> queues_;            // by place
    std::size_t queued_ = 0;                   // the entries in them
    std::multimap<std::int64_t, int> pauses_;  // entries by the end of their pause
    TimerId wake_ = 0;                         // the run's timer, 0 when none
    std::int64_t wakeAt_ = Outages::kNever;    // when it falls due
    std::int64_t pumpedAt_ = 0;                // the start of the scheduler's last pass
    unsigned runs_ = 0;                        // counts the runs begun
    bool inPump_ = false;
    bool pumpAgain_ = false;
    bool quitting_ = false;
    bool unloaded_ = false;
    std::unique_ptr<FolderLock> saveFolderLock_;  // held by a run, from its preparation
    int handedLock_ = -1;                         // a handed lock no run has taken yet
};

}  // namespace vel
