// The download window's procedures.
#include "DownloadForm.h"

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "ActivityLog.h"
#include "AppState.h"
#include "AutomationFiles.h"
#include "DirectoryListing.h"
#include "Door.h"
#include "DownloadText.h"
#include "DownloaderState.h"
#include "Errors.h"
#include "FilePaths.h"
#include "FolderLock.h"
#include "GenerateURLsForm.h"
#include "Hooks.h"
#include "NumberText.h"
#include "TextFile.h"
#include "UrlList.h"

namespace vel {

namespace {

std::int64_t g_firstRetryPauseMs = DownloadForm::kFirstRetryPauseMs;
Outages::Timings g_outageTimings;

// The pause before the attempt with this number of a URL (none before the first).
std::int64_t RetryPauseMs(int attempt) {
    if (attempt <= 1) return 0;
    std::int64_t pause = g_firstRetryPauseMs;
    for (int n = 2; n < attempt && pause < DownloadForm::kMaxRetryPauseMs; ++n) pause *= 2;
    return std::min(pause, DownloadForm::kMaxRetryPauseMs);
}

}  // namespace

void DownloadForm::SetFirstRetryPauseMs(std::int64_t ms) {
    g_firstRetryPauseMs = std::max<std::int64_t>(ms, 0);
}

void DownloadForm::SetOutageTimings(const Outages::Timings& timings) {
    g_outageTimings = timings;
}

DownloadForm::DownloadForm(QObject* parent) : QObject(parent) {
    endProgram = [](int status) { door().EndProcess(status); };
    for (auto& control : controls_) {
        control = std::make_unique<ctlURLDownload>(transport_);
        // The run goes on as soon as an attempt ends, in the handling of the event that ended it:
        // a pass of its own would cost the event loop one more wake-up for every file.
        ctlURLDownload* c = control.get();
        connect(c, &ctlURLDownload::attemptEnded, this, [this, c] {
            NoteAttemptEnded(*c);
            Pump();
        });
    }
}

DownloadForm::~DownloadForm() {
    ClearSchedule();
}

ctlURLDownload& DownloadForm::Control(int n) {
    return *controls_.at(static_cast<size_t>(n - 1));
}

void DownloadForm::SetView(DownloadFormView* view) {
    view_ = view;
    if (!view_) return;
    view_->ShowStatusText(statusText_);
    view_->ShowIndicator(indicatorText_);
    view_->ShowUrlLists(urlListItems_, urlListText_);
    view_->ShowListChoiceVisible(listChoiceVisible_);
    view_->ShowRunCommandsEnabled(runCommandsEnabled_);
}

void DownloadForm::SetStatus(const std::string& text) {
    statusText_ = text;
    if (view_) view_->ShowStatusText(text);
}

void DownloadForm::SetListChoiceVisible(bool visible) {
    listChoiceVisible_ = visible;
    if (view_) view_->ShowListChoiceVisible(visible);
}

void DownloadForm::SetRunCommandsEnabled(bool enabled) {
    runCommandsEnabled_ = enabled;
    if (view_) view_->ShowRunCommandsEnabled(enabled);
}

void DownloadForm::AdvanceIndicator(int shownOffset) {
    IndicatorCounter = IndicatorCounter + 1 > 1 ? 0 : IndicatorCounter + 1;
    indicatorText_ = std::to_string(IndicatorCounter + shownOffset);
    if (view_) view_->ShowIndicator(indicatorText_);
}

void DownloadForm::Form_Load() {
    RefreshComboBoxURLs();
    DownloadBreak = false;
    SetStatus("To start downloading, select some list of URLs and click on 'DOWNLOAD' button.");
    YieldToEvents();
}

void DownloadForm::RefreshComboBoxURLs() {
    urlListItems_.clear();
    for (const char* ending : {".eodurls", ".htmurls"})
        for (const auto& name :
             ListDirectory(ProgramFolderPath, std::string("*") + ending, EntryKind::Files))
            if (EndsWithNoCase(name, ending)) urlListItems_.push_back(name);
    urlListText_ = urlListItems_.empty() ? std::string() : urlListItems_.front();
    if (view_) view_->ShowUrlLists(urlListItems_, urlListText_);
    YieldToEvents();
}

void DownloadForm::GetURLListPath() {
    URLListPath = urlListItems_.empty() ? std::string() : JoinPath(ProgramFolderPath, urlListText_);
    if (!IsFilePresent(URLListPath)) URLListPath.clear();
    YieldToEvents();
}

void DownloadForm::StartDownloading() {
    DownloadBreak = false;
    if (AutomationMode == 0)
        GetURLListPath();
    else
        URLListPath = AutomationListPath;
    URLListName = URLListPath.empty() ? std::string() : FindFirst(URLListPath, EntryKind::Files);
    if (URLListName.empty()) {
        if (AutomationMode == 0)
            door().MessageBox("Problems with list of URLs! No downloading!", "Tarquel",
                              MsgButtons::OK);
        else
            mnuQuitDownloading_Click();
        return;
    }
    GetSaveFolder(URLListPath);
    if (AutomationMode != 0 && !AutomationSaveFolder.empty()) SaveFolder = AutomationSaveFolder;
    // A run empties and fills its save folder, which may be a data folder of Vellicor's sets: it
    // holds that folder's lock as every writer of one does, from the folder's preparation to the
    // end of the run. An automatic run that a Vellicor run started works under that run's lock,
    // which it was handed; one that no run started (a second scheduled job) takes it itself.
    if (!HoldSaveFolder()) return;
    if (!PrepareSaveFolder()) {
        saveFolderLock_.reset();
        if (AutomationMode == 0)
            door().MessageBox("Problems with save folder! No downloading!", "Tarquel",
                              MsgButtons::OK);
        else
            mnuQuitDownloading_Click();
        return;
    }
    LoadAndSaveByURLlist(URLListPath, SaveFolder);
}

bool DownloadForm::HoldSaveFolder() {
    // A folder that the preparation refuses is neither made nor locked here: the preparation says
    // why. A missing one is made first and then locked, so that no run works in it unlocked; a
    // name through a missing folder that leads back into one that exists (<folder>/<missing>/..)
    // locks that one first, so that a refused start makes nothing.
    if (SaveFolder.empty() ||
        !IsSafeSaveFolder(SaveFolder, URLListPath, AutomationMode != 0 ? CommandLineText : ""))
        return true;
    std::error_code ec;
    std::string lockFolder = SaveFolder;
    if (!std::filesystem::exists(SaveFolder, ec)) {
        const std::string real = ResolvedFolder(SaveFolder);
        if (!real.empty() && std::filesystem::is_directory(real, ec))
            lockFolder = real;
        else
            std::filesystem::create_directories(SaveFolder, ec);
    }
    if (!std::filesystem::is_directory(lockFolder, ec)) return true;
    auto lock = std::make_unique<FolderLock>(lockFolder, std::exchange(handedLock_, -1));
    if (lock->held()) {
        std::filesystem::create_directories(SaveFolder, ec);
        saveFolderLock_ = std::move(lock);
        return true;
    }
    const bool inUse = lock->inUse();
    // Another holder's lock is no failure of the system: its reason says nothing.
    WriteActivityLog(inUse ? "Save folder in use by another run or import: " + SaveFolder
                           : "Save folder cannot be locked: " + SaveFolder + " (" + lock->error() +
                                 ")");
    door().MessageBox(inUse ? "The save folder is in use by another run or import! No "
                              "downloading!\r\n" +
                                  SaveFolder
                            : std::string("Problems with save folder! No downloading!"),
                      "Tarquel", MsgButtons::OK);
    if (AutomationMode != 0) {
        // The result file is the holding run's, which reads it: nothing of this one is written.
        AutomationResultPath.clear();
        Form_Unload();
        endProgram(1);
    }
    return false;
}

void DownloadForm::LoadAndSaveByURLlist(const std::string& listPath,
                                        const std::string& saveFolder) {
    SetStatus(" Reading and parsing URL list. Wait, please ...");
    YieldToEvents();
    ReadUrlList(listPath, Entries);
    SetStatus(AutomationMode == 0
                  ? " Downloading, started with an manual command. Wait, please ..."
                  : " Downloading, started with an automatic command. Wait, please ...");
    YieldToEvents();
    if (!Entries.empty()) {
        try {
            WriteTextLines(JoinPath(saveFolder, URLListName), FolderNoteLines(listPath));
        } catch (const FileError& e) {
            WriteActivityLog(e.what());
        }
    }
    count_ = static_cast<int>(Entries.size());
    if (AutomationMode != 0) count_ = ListEntriesTaken(count_, AutomationMaxURLCount);
    count_ = std::max(count_, 0);
    SaveFolder = saveFolder;
    DownloadBreak = false;
    next_ = 1;
    ++runs_;
    ClearSchedule();
    outages_ = std::make_unique<Outages>(kControlCount, count_, "the save folder " + saveFolder,
                                         g_outageTimings);
    entries_.assign(static_cast<size_t>(count_) + 1, EntryState{});
    queues_.resize(1);
    if (count_ == 0) {
        FinishRun();
        return;
    }
    phase_ = Phase::Dispatching;
    Pump();
}

void DownloadForm::Pump() {
    // A yield inside the pump may deliver the event of another control, and an attempt may end
    // inside it: that is taken up by the pass that runs, never by a second pass inside the first.
    if (inPump_) {
        pumpAgain_ = true;
        return;
    }
    inPump_ = true;
    do {
        pumpAgain_ = false;
        if (phase_ == Phase::Dispatching) AdvanceIndicator(0);
        if (phase_ != Phase::Idle && !DownloadBreak) {
            const std::int64_t now = door().MonotonicMs();
            pumpedAt_ = now;
            TakeDuePauses(now);
            GiveUpExpired(now);
            Dispatch();
        }
        if (phase_ == Phase::Dispatching && next_ > count_ && !DownloadBreak)
            phase_ = Phase::Waiting;
        if (phase_ == Phase::Waiting && !DownloadBreak) {
            AdvanceIndicator(2);
            if (EndDownloading()) {
                inPump_ = false;
                FinishRun();
                return;
            }
        }
    } while (pumpAgain_ && phase_ != Phase::Idle);
    inPump_ = false;
    ArmWake();
}

void DownloadForm::Dispatch() {
    // The look at an entry and the start of an attempt yield: a run that ended meanwhile (a
    // break, a quit) starts nothing more.
    const unsigned run = runs_;
    for (;;) {
        ctlURLDownload* control = FindFreeDownloader();
        if (!control || DownloadBreak || runs_ != run) return;
        int entry = 0;
        Place probed = -1;
        bool lookedMissing = false;
        const bool chosen = Choose(entry, probed, lookedMissing);
        if (DownloadBreak || runs_ != run) return;
        if (!chosen) return;
        StartEntry(*control, entry, probed, lookedMissing);
        if (DownloadBreak || runs_ != run) return;
    }
}

bool DownloadForm::Choose(int& entry, Place& probed, bool& lookedMissing) {
    const std::int64_t now = door().MonotonicMs();
    Outages& health = *outages_;
    // While the save folder is out, its probe is the only attempt of the run.
    if (health.StateOf(Outages::kSaveFolder) == Outages::State::Out) {
        if (!health.ProbeDue(Outages::kSaveFolder, now)) return false;
        probed = Outages::kSaveFolder;
        const unsigned run = runs_;
        if (TakeNext(now, true, entry, lookedMissing)) return true;
        if (DownloadBreak || runs_ != run) return false;
        // Where the hosts with URLs waiting are out too, the folder's probe goes to one of them
        // (no host's probe goes while the folder is out): a file it saves ends both outages.
        for (Place host = 1; host < health.Places(); ++host)
            if (health.StateOf(host) == Outages::State::Out &&
                health.MayCarryFolderProbe(host, now) && TakeProbe(host, entry))
                return true;
        return false;
    }
    for (Place host = 1; host < health.Places() && health.AnyOut(); ++host)
        if (health.ProbeDue(host, now) && TakeProbe(host, entry)) {
            probed = host;
            return true;
        }
    return TakeNext(now, false, entry, lookedMissing);
}

bool DownloadForm::TakeNext(std::int64_t now, bool forFolder, int& entry, bool& lookedMissing) {
    Outages& health = *outages_;
    const auto mayGo = [&](Place host) {
        if (!forFolder) return health.MayStart(host, now);
        const Outages::State state = health.StateOf(host);
        return (state == Outages::State::Up || state == Outages::State::Slowed) &&
               health.MayCarryFolderProbe(host, now);
    };
    // The first of the waiting entries that never failed (or of those that did), in list order
    // whatever their host.
    const auto takeFirst = [&](bool failed) {
        if (queued_ == 0) return false;
        std::deque<int> HostQueue::*const kind = failed ? &HostQueue::failed : &HostQueue::fresh;
        std::deque<int>* best = nullptr;
        for (Place host = 1; host < health.Places(); ++host) {
            std::deque<int>& q = queues_[host].*kind;
            if (!q.empty() && mayGo(host) && (!best || q.front() < best->front())) best = &q;
        }
        if (!best) return false;
        entry = best->front();
        best->pop_front();
        --queued_;
        return true;
    };
    if (takeFirst(false)) return true;
    const unsigned run = runs_;
    while (next_ <= count_) {
        const int candidate = next_;
        const bool wanted = Look(candidate, lookedMissing);
        if (DownloadBreak || runs_ != run) return false;
        ++next_;
        if (!wanted) continue;
        const Place host = entries_[static_cast<size_t>(candidate)].host;
        if (health.GivenUp(host)) {
            GiveUp(candidate);
            continue;
        }
        if (!queues_[host].fresh.empty() || !mayGo(host)) {
            Hold(candidate);
            continue;
        }
        entry = candidate;
        return true;
    }
    lookedMissing = false;
    return takeFirst(true);
}

bool DownloadForm::TakeProbe(Place host, int& entry) {
    HostQueue& q = queues_[host];
    if (!q.fresh.empty()) {
        entry = q.fresh.front();
        q.fresh.pop_front();
        --queued_;
        return true;
    }
    if (q.failed.empty()) return false;
    // Each probe to another URL, and not twice running to one that held a control for long.
    auto it = std::find_if(q.failed.begin(), q.failed.end(),
                           [this](int e) { return !entries_[static_cast<size_t>(e)].stalled; });
    if (it == q.failed.end()) it = q.failed.begin();
    entry = *it;
    q.failed.erase(it);
    --queued_;
    return true;
}

bool DownloadForm::Look(int index, bool& lookedMissing) {
    const std::string& entry = Entries[static_cast<size_t>(index - 1)];
    const ListEntry parts = SplitListEntry(entry);
    EntryState& e = entries_[static_cast<size_t>(index)];
    e.status = Status::Done;
    // The look for links also tells whether the file is there, so a new file costs one.
    bool present = false;
    lookedMissing = false;
    if (!IsSafeSaveName(parts.fileName) ||
        SaveNameMeetsLink(SaveFolder, parts.fileName, &present, &lookedMissing)) {
        WriteActivityLog("Refused file name (empty, absolute or outside the save folder): " +
                         MaskPasswords(entry));
        return false;
    }
    const std::string url = SplitCredentials(parts.urlPart).url;
    if (!IsFetchableUrl(url)) {
        WriteActivityLog("Refused URL (only http and https are fetched): " + MaskPasswords(entry));
        return false;
    }
    e.host = outages_->HostOf(OriginOf(QUrl(QString::fromStdString(url), QUrl::TolerantMode)));
    if (queues_.size() < static_cast<size_t>(outages_->Places()))
        queues_.resize(static_cast<size_t>(outages_->Places()));
    YieldToEvents();
    // A file the folder's preparation could not delete is an old one: it is downloaded again.
    if (present && !IsUndeletedSaveFile(JoinPath(SaveFolder, parts.fileName))) {
        WriteActivityLog("This URL was downloaded before: " + MaskPasswords(entry));
        YieldToEvents();
        return false;
    }
    e.status = Status::Fresh;
    return true;
}

void DownloadForm::StartEntry(ctlURLDownload& control, int index, Place probed,
                              bool lookedMissing) {
    EntryState& e = entries_[static_cast<size_t>(index)];
    const ListEntry parts = SplitListEntry(Entries[static_cast<size_t>(index - 1)]);
    e.status = Status::Running;
    e.probe = probed;
    control.DownloadIndex = static_cast<std::int16_t>(index);
    control.DownloadIndexMax = static_cast<std::int16_t>(count_);
    control.DownloadURL = parts.urlPart;
    control.SaveFilePath = JoinPath(SaveFolder, parts.fileName);
    control.SaveFileLookedMissing = lookedMissing;
    control.PassCount = e.attempts;
    control.PassCountMax = PassCountMax;
    control.SaveOnError = SaveOnError;
    control.ProcessTimeOut = kProcessTimeOut;
    outages_->Started(e.host, index, probed, door().MonotonicMs());
    WriteActivityLog("Start downloading URL=" + MaskPasswords(control.DownloadURL));
    control.StartDownload();
    YieldToEvents();
}

void DownloadForm::NoteAttemptEnded(ctlURLDownload& control) {
    const int index = control.DownloadIndex;
    // Only the attempts of the run's entries count (not a control driven by itself).
    if (phase_ == Phase::Idle || !outages_ || index < 1 || index > count_ ||
        (control.ProcessResult != ctlURLDownload::kSaved &&
         control.ProcessResult != ctlURLDownload::kFailed))
        return;
    EntryState& e = entries_[static_cast<size_t>(index)];
    if (e.status != Status::Running) return;
    const Place probed = std::exchange(e.probe, -1);
    const std::int64_t now = door().MonotonicMs();
    if (control.ProcessResult == ctlURLDownload::kSaved) {
        e.status = Status::Done;
        bool back = false;
        for (const Place place : outages_->Saved(e.host, index, probed, now, &back))
            OutageEnded(place);
        if (back) WriteActivityLog("Pace of " + outages_->NameOf(e.host) + " back to full.");
        return;
    }
    // Counted here, not taken from the control: a refund made while the attempt ran stands.
    ++e.attempts;
    const AttemptFailure why = control.LastFailure;
    const Outages::Verdict verdict =
        outages_->Failed(e.host, index, probed, why, now, control.RetryAfterMs);
    e.failed = true;
    e.stalled = e.stalled || why == AttemptFailure::Stalled || why == AttemptFailure::Silent;
    e.status = Status::Pausing;
    // The control takes the next URL; this one goes again later, or is given up.
    control.Release();
    if (control.RetryAfterMs > 0 &&
        (why == AttemptFailure::Transient || why == AttemptFailure::Throttled))
        WriteActivityLog(outages_->NameOf(e.host) + " asks for no request within " +
                         std::to_string((control.RetryAfterMs + 999) / 1000) + " s (Retry-After).");
    if (verdict.slowed)
        WriteActivityLog("Pace of " + outages_->NameOf(e.host) + " lowered (it sheds load): " +
                         std::to_string(outages_->Limit(e.host)) + " transfers at a time, " +
                         std::to_string(outages_->GapMs(e.host)) + " ms apart.");
    if (verdict.began >= 0) OutageBegan(verdict.began);
    for (const int explained : verdict.explained) Refund(explained);
    if (!verdict.costs && verdict.began < 0) Refund(index);
    if (outages_->GivenUp(e.host)) {
        GiveUp(index);
        return;
    }
    if (e.attempts >= PassCountMax) {
        e.status = Status::Done;
        e.givenUp = true;
        WriteActivityLog("Given up after attempt" + formatWholeExport(e.attempts) +
                         " URL=" + MaskPasswords(control.DownloadURL));
        return;
    }
    const std::int64_t pause = RetryPauseMs(e.attempts + 1);
    if (pause <= 0) {
        Hold(index);
        return;
    }
    pauses_.emplace(now + pause, index);
}

void DownloadForm::Refund(int index) {
    EntryState& e = entries_[static_cast<size_t>(index)];
    if (e.attempts > 0) --e.attempts;
    if (e.givenUp && e.status == Status::Done && !outages_->GivenUp(e.host)) {
        e.givenUp = false;
        Hold(index);
    }
}

void DownloadForm::Hold(int index) {
    EntryState& e = entries_[static_cast<size_t>(index)];
    e.status = Status::Waiting;
    HostQueue& q = queues_[static_cast<size_t>(e.host)];
    (e.failed ? q.failed : q.fresh).push_back(index);
    ++queued_;
}

void DownloadForm::GiveUp(int index) {
    const Place host = entries_[static_cast<size_t>(index)].host;
    GiveUp(index, outages_->StateOf(host) == Outages::State::GivenUp ? host : Outages::kSaveFolder);
}

void DownloadForm::GiveUp(int index, Place place) {
    entries_[static_cast<size_t>(index)].status = Status::Done;
    WriteActivityLog(
        "Given up in the outage of " + outages_->NameOf(place) +
        " URL=" + MaskPasswords(SplitListEntry(Entries[static_cast<size_t>(index - 1)]).urlPart));
}

void DownloadForm::OutageBegan(Place place) {
    WriteActivityLog("Outage of " + outages_->NameOf(place) + " after " +
                     std::to_string(Outages::kFailedInARow) +
                     (place == Outages::kSaveFolder ? " files in a row that could not be saved"
                                                    : " failed attempts in a row") +
                     ": its URLs wait while one of them is tried at growing intervals.");
}

void DownloadForm::OutageEnded(Place place) {
    // A probe still under way is an attempt like the others now.
    for (EntryState& e : entries_)
        if (e.probe == place) e.probe = -1;
    WriteActivityLog("Outage of " + outages_->NameOf(place) +
                     " ended: " + std::to_string(Waiting(place)) + " waiting URLs go again.");
}

void DownloadForm::GiveUpExpired(std::int64_t now) {
    for (const Place place : outages_->Expire(now)) {
        WriteActivityLog(outages_->GivenUpReason(place) + ": its remaining URLs are given up.");
        // The save folder's outage gives up every URL of the run; the rest of the list is given
        // up as it comes up.
        std::vector<int> gone;
        for (Place host = 1; host < static_cast<Place>(queues_.size()); ++host) {
            if (!Covers(place, host)) continue;
            HostQueue& q = queues_[static_cast<size_t>(host)];
            gone.insert(gone.end(), q.fresh.begin(), q.fresh.end());
            gone.insert(gone.end(), q.failed.begin(), q.failed.end());
            queued_ -= q.fresh.size() + q.failed.size();
            q = HostQueue{};
        }
        for (auto it = pauses_.begin(); it != pauses_.end();) {
            if (Covers(place, entries_[static_cast<size_t>(it->second)].host)) {
                gone.push_back(it->second);
                it = pauses_.erase(it);
            } else {
                ++it;
            }
        }
        std::sort(gone.begin(), gone.end());
        for (const int index : gone) GiveUp(index, place);
    }
}

void DownloadForm::TakeDuePauses(std::int64_t now) {
    while (!pauses_.empty() && pauses_.begin()->first <= now) {
        const int index = pauses_.begin()->second;
        pauses_.erase(pauses_.begin());
        const Place host = entries_[static_cast<size_t>(index)].host;
        if (outages_->GivenUp(host))
            GiveUp(index);
        else
            Hold(index);
    }
}

bool DownloadForm::EntriesWait() const {
    return next_ <= count_ || !pauses_.empty() || queued_ > 0;
}

bool DownloadForm::Covers(Place place, Place host) {
    return place == Outages::kSaveFolder || host == place;
}

std::size_t DownloadForm::Waiting(Place place) const {
    std::size_t n = 0;
    for (Place host = 1; host < static_cast<Place>(queues_.size()); ++host)
        if (Covers(place, host))
            n += queues_[static_cast<size_t>(host)].fresh.size() +
                 queues_[static_cast<size_t>(host)].failed.size();
    return n;
}

void DownloadForm::ArmWake() {
    std::int64_t at = Outages::kNever;
    if (phase_ != Phase::Idle && outages_ && !DownloadBreak) {
        // What was due when the pass began waits for a control, or for an entry to probe: an
        // attempt's end pumps again. What fell due while the pass ran is taken up at once.
        const auto consider = [&](std::int64_t t) {
            if (t > pumpedAt_) at = std::min(at, t);
        };
        if (!pauses_.empty()) consider(pauses_.begin()->first);
        consider(outages_->NextChange(pumpedAt_));
        for (Place host = 1; host < static_cast<Place>(queues_.size()) && queued_ > 0; ++host) {
            const HostQueue& q = queues_[static_cast<size_t>(host)];
            if (!q.fresh.empty() || !q.failed.empty()) consider(outages_->PaceAllowsAt(host));
        }
    }
    if (at == wakeAt_) return;
    StopWake();
    wakeAt_ = at;
    if (at == Outages::kNever) return;
    wake_ = door().StartTimer(std::max<std::int64_t>(at - door().MonotonicMs(), 0), [this] {
        wake_ = 0;
        wakeAt_ = Outages::kNever;
        Pump();
    });
}

void DownloadForm::StopWake() {
    if (wake_ != 0) {
        // The form may outlive the door at the very end of the program.
        if (Door* d = InstalledDoor()) d->CancelTimer(wake_);
        wake_ = 0;
    }
    wakeAt_ = Outages::kNever;
}

void DownloadForm::ClearSchedule() {
    StopWake();
    outages_.reset();
    entries_.clear();
    queues_.clear();
    queued_ = 0;
    pauses_.clear();
}

ctlURLDownload* DownloadForm::FindFreeDownloader() {
    ctlURLDownload* candidate = nullptr;
    for (int n = kControlCount; n >= 1 && !DownloadBreak; --n) {
        ctlURLDownload& c = Control(n);
        // A failed control is free too: the run has taken its URL back, and decides when that
        // goes again (after its pause, behind the URLs that have not failed).
        if (c.ProcessResult != ctlURLDownload::kRunning) candidate = &c;
    }
    return DownloadBreak ? nullptr : candidate;
}

bool DownloadForm::EndDownloading() {
    bool done = true;
    for (int n = kControlCount; n >= 1 && !DownloadBreak; --n)
        if (Control(n).ProcessResult == ctlURLDownload::kRunning) done = false;
    if (DownloadBreak) return false;
    if (done && EntriesWait()) done = false;
    if (done) {
        AutomationResultText = UndeletedSaveFilesRemain() ? "ERROR" : "OK";
        WriteAutomationResult();
    }
    return done;
}

void DownloadForm::FinishRun() {
    phase_ = Phase::Idle;
    ClearSchedule();
    saveFolderLock_.reset();
    if (count_ == 0) {
        SetStatus(" No valid URLs found! End of downloading!");
        door().Beep();
        YieldToEvents();
    } else if (!DownloadBreak) {
        SetStatus(" End of downloading!");
        YieldToEvents();
        door().Beep();
        YieldToEvents();
    }
    emit runEnded();
    if (AutomationMode != 0) {
        WriteAutomationResult();
        mnuQuitDownloading_Click();
    }
}

void DownloadForm::BreakDownloading() {
    for (auto& control : controls_) {
        control->CancelDownload();
        YieldToEvents();
    }
}

void DownloadForm::mnuStartDownloading_Click() {
    // A second run while one is active is ignored.
    if (IsRunning()) {
        door().Beep();
        return;
    }
    StartDownloading();
}

void DownloadForm::mnuBreakDownloading_Click() {
    DownloadBreak = true;
    SetStatus("Break of downloading.");
    YieldToEvents();
    BreakDownloading();
    WriteAutomationResult();
    if (IsRunning()) FinishRun();
}

void DownloadForm::mnuQuitDownloading_Click() {
    if (quitting_) return;
    quitting_ = true;
    DownloadBreak = true;
    SetStatus("Program exit.");
    YieldToEvents();
    BreakDownloading();
    WriteAutomationResult();
    const bool wasRunning = IsRunning();
    phase_ = Phase::Idle;
    ClearSchedule();
    saveFolderLock_.reset();
    if (wasRunning) emit runEnded();
    Form_Unload();
    endProgram(0);
}

void DownloadForm::mnuEditListOfURLs_Click() {
    GetURLListPath();
    if (!URLListPath.empty()) OpenInTextEditorOrReport(URLListPath, "Tarquel");
}

void DownloadForm::mnuGeneratingURLs_Click() {
    GenerateURLsForm generator([this] { RefreshComboBoxURLs(); });
    generator.Form_Load();
    door().ShowForm(generator);
    YieldToEvents();
}

void DownloadForm::Toolbar_ButtonClick(const std::string& key) {
    if (key == "urls")
        mnuEditListOfURLs_Click();
    else if (key == "download")
        mnuStartDownloading_Click();
    else if (key == "generate")
        mnuGeneratingURLs_Click();
    else if (key == "break")
        mnuBreakDownloading_Click();
    else if (key == "quit")
        mnuQuitDownloading_Click();
    else
        door().MessageBox("Unxpected Downloader nemu activity - error!", "", MsgButtons::OK);
}

void DownloadForm::Form_Resize(int width, int height, bool minimized, int controlLeft) {
    if (minimized || width <= kMinimumWindowSize || height <= kMinimumWindowSize) return;
    const int controlWidth = std::max(width - 2 * controlLeft, kMinimumControlWidth);
    for (auto& control : controls_) control->ResizeControlWidth(controlWidth);
    YieldToEvents();
}

void DownloadForm::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    WriteAutomationResult();
    WriteActivityLog("Exiting Tarquel.");
}

}  // namespace vel
