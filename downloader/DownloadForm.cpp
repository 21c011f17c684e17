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
#include "FileWriter.h"
#include "FolderLock.h"
#include "GenerateURLsForm.h"
#include "Hooks.h"
#include "NumberText.h"
#include "TextFile.h"
#include "UrlList.h"

namespace vel {

namespace {

DownloadSchedule::Timings g_scheduleTimings;

// The time of day `ms` after the time, in the fixed form "h:mm:ss AM".
std::string TimeOfDayAfter(const DateTime& time, std::int64_t ms) {
    const std::int64_t day = 24 * 3600;
    const std::int64_t seconds = (time.hour * 3600 + time.minute * 60 + time.second +
                                  (std::max<std::int64_t>(ms, 0) + 999) / 1000) %
                                 day;
    DateTime later = time;
    later.hour = static_cast<int>(seconds / 3600);
    later.minute = static_cast<int>(seconds / 60 % 60);
    later.second = static_cast<int>(seconds % 60);
    return formatLongTime(later);
}

// The activity hooks of the form's own transport: its actions are looks of the file writer, so
// that a file written while the event loop handles a socket is handed back at the end of that
// action, without a wake-up of its own.
void ActionBegins() {
    FileWriter::Instance().BeginLook();
}
void ActionEnded() {
    FileWriter::Instance().EndLook();
}

}  // namespace

void DownloadForm::SetScheduleTimings(const DownloadSchedule::Timings& timings) {
    g_scheduleTimings = timings;
}

DownloadForm::DownloadForm(Transport* transport, QObject* parent)
    : QObject(parent),
      curl_(transport ? nullptr : std::make_unique<CurlTransport>()),
      transport_(transport ? *transport : *curl_) {
    if (curl_) curl_->SetActionHooks(&ActionBegins, &ActionEnded);
    endProgram = [](int status) { door().EndProcess(status); };
    for (auto& control : controls_) {
        control = std::make_unique<ctlURLDownload>(transport_);
        // The run goes on as soon as an attempt is answered or ends, in the handling of the
        // event that told it: a pass of its own would cost the event loop one more wake-up for
        // every file.
        ctlURLDownload* c = control.get();
        connect(c, &ctlURLDownload::answerBegan, this, [this, c] { NoteAnswer(*c, false); });
        connect(c, &ctlURLDownload::answerWhole, this, [this, c] { NoteAnswer(*c, true); });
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
        if (AutomationMode != 0)
            WriteActivityLog("List of URLs not found: " + AutomationListPath);
        else if (urlListItems_.empty())
            WriteActivityLog("No list of URLs in the program folder: " + ProgramFolderPath);
        else if (urlListText_.empty())
            WriteActivityLog("No list of URLs chosen.");
        else
            WriteActivityLog("List of URLs not found: " +
                             JoinPath(ProgramFolderPath, urlListText_));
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
    UrlListLines list;
    ReadUrlList(listPath, list);
    LogUnreadListLines(list);
    Entries = std::move(list.entries);
    entryLines_ = std::move(list.entryLines);
    pastLimit_ = list.pastLimit;
    firstLineOfName_.clear();
    wanted_ = saved_ = downloadedBefore_ = 0;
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
    ++runs_;
    ClearSchedule();
    schedule_ = std::make_unique<DownloadSchedule>(
        count_, kControlCount, PassCountMax, "the save folder " + saveFolder, g_scheduleTimings);
    runText_ = statusText_;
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
            for (auto& control : controls_)
                if (control->ProcessResult == ctlURLDownload::kRunning &&
                    control->DownloadIndex >= 1 && control->DownloadIndex <= count_)
                    schedule_->Progressed(control->DownloadIndex, control->LastMovedMs());
            StopAttempts(schedule_->Advance(now));
            Dispatch();
            if (schedule_) ShowTrouble(now);
        }
        if (phase_ == Phase::Dispatching && schedule_ && schedule_->ListLooked() && !DownloadBreak)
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
    int lookedMissing = 0;  // the entry just looked at, when nothing stood under its name
    for (;;) {
        ctlURLDownload* control = FindFreeDownloader();
        if (!control || DownloadBreak || runs_ != run) return;
        const DownloadSchedule::Step step = schedule_->Next(door().MonotonicMs());
        if (step.kind == DownloadSchedule::Step::Kind::None) return;
        if (step.kind == DownloadSchedule::Step::Kind::Look) {
            std::string origin;
            bool missing = false;
            const bool wanted = Look(step.entry, origin, missing);
            if (DownloadBreak || runs_ != run) return;
            schedule_->Looked(
                step.entry, wanted, origin,
                MaskPasswords(
                    SplitListEntry(Entries[static_cast<size_t>(step.entry - 1)]).urlPart));
            lookedMissing = wanted && missing ? step.entry : 0;
            continue;
        }
        StartEntry(*control, step.entry, lookedMissing == step.entry);
        lookedMissing = 0;
        if (DownloadBreak || runs_ != run) return;
    }
}

bool DownloadForm::Look(int entry, std::string& origin, bool& lookedMissing) {
    const std::string& line = Entries[static_cast<size_t>(entry - 1)];
    const ListEntry parts = SplitListEntry(line);
    // The look for links also tells whether the file is there, so a new file costs one.
    bool present = false;
    lookedMissing = false;
    if (!IsSafeSaveName(parts.fileName) ||
        SaveNameMeetsLink(SaveFolder, parts.fileName, &present, &lookedMissing)) {
        WriteActivityLog("Refused file name (empty, absolute or outside the save folder): " +
                         MaskPasswords(line));
        return false;
    }
    const QUrl url(QString::fromStdString(SplitCredentials(parts.urlPart).url), QUrl::TolerantMode);
    const std::string refusal = UrlRefusal(url);
    if (!refusal.empty()) {
        WriteActivityLog("Refused URL (" + refusal + "): " + MaskPasswords(line));
        return false;
    }
    origin = OriginOf(url);
    YieldToEvents();
    // A name that an earlier line of this run downloads too names that line's file, not one from
    // before: both are downloaded, and the file saved last stays.
    const auto earlier = firstLineOfName_.find(SaveNameInFolder(parts.fileName));
    const bool named = earlier != firstLineOfName_.end();
    // A file the folder's preparation could not delete is an old one: it is downloaded again.
    if (present && !named && !IsUndeletedSaveFile(JoinPath(SaveFolder, parts.fileName))) {
        ++downloadedBefore_;
        WriteActivityLog("This URL was downloaded before: " + MaskPasswords(line));
        YieldToEvents();
        return false;
    }
    if (named) {
        // The earlier line's file may stand there by the time this one is written.
        lookedMissing = false;
        WriteActivityLog("Same file name as line " + std::to_string(earlier->second) +
                         ", the one saved last stays: " + MaskPasswords(line));
    } else {
        firstLineOfName_.emplace(SaveNameInFolder(parts.fileName),
                                 entryLines_[static_cast<size_t>(entry - 1)]);
    }
    ++wanted_;
    return true;
}

void DownloadForm::StartEntry(ctlURLDownload& control, int entry, bool lookedMissing) {
    const ListEntry parts = SplitListEntry(Entries[static_cast<size_t>(entry - 1)]);
    control.DownloadIndex = static_cast<std::int16_t>(entry);
    control.DownloadIndexMax = static_cast<std::int16_t>(count_);
    control.DownloadURL = parts.urlPart;
    control.SaveFilePath = JoinPath(SaveFolder, parts.fileName);
    control.SaveFileLookedMissing = lookedMissing;
    control.PassCount = static_cast<std::int16_t>(schedule_->Attempts(entry));
    control.PassCountMax = static_cast<std::int16_t>(schedule_->Allowed(entry));
    control.SaveOnError = SaveOnError;
    control.ProcessTimeOut = kProcessTimeOut;
    schedule_->Started(entry, door().MonotonicMs());
    WriteActivityLog("Start downloading URL=" + MaskPasswords(control.DownloadURL));
    control.StartDownload();
    YieldToEvents();
}

void DownloadForm::NoteAnswer(ctlURLDownload& control, bool served) {
    const int entry = control.DownloadIndex;
    if (phase_ == Phase::Idle || !schedule_ || entry < 1 || entry > count_) return;
    schedule_->Answered(entry, door().MonotonicMs(), served);
    // A host that answers may have more attempts under way now.
    Pump();
}

void DownloadForm::NoteAttemptEnded(ctlURLDownload& control) {
    const int entry = control.DownloadIndex;
    // Only the attempts of the run's entries count (not a control driven by itself).
    if (phase_ == Phase::Idle || !schedule_ || entry < 1 || entry > count_) return;
    const std::int64_t now = door().MonotonicMs();
    if (control.ProcessResult == ctlURLDownload::kSaved) {
        ++saved_;
        schedule_->Saved(entry, now);
    } else if (control.ProcessResult == ctlURLDownload::kFailed) {
        schedule_->Failed(entry, control.LastFailure, control.RetryAfterMs, now);
        // The control takes the next URL; this one goes again later, or is given up.
        control.Release();
    }
}

void DownloadForm::StopAttempts(const std::vector<int>& entries) {
    for (const int entry : entries)
        for (auto& control : controls_)
            if (control->DownloadIndex == entry &&
                control->ProcessResult == ctlURLDownload::kRunning) {
                control->Release();
                schedule_->Stopped(entry);
            }
}

void DownloadForm::ShowTrouble(std::int64_t now) {
    const DownloadSchedule::Trouble trouble = schedule_->TroubleNow();
    std::string text = runText_;
    if (!trouble.place.empty()) {
        // The probe that is under way, or due and waiting for a control, or the next one.
        const std::string probe =
            trouble.probing ? "a probe of it is under way"
            : trouble.nextProbeAt <= now
                ? "its probe is due"
                : "its next probe at " + TimeOfDayAfter(door().Now(), trouble.nextProbeAt - now);
        text = trouble.out
                   ? " Downloading: " + trouble.place + " is out; " + probe + ". Wait, please ..."
                   : " Downloading: the pace of " + trouble.place + " is lowered to " +
                         std::to_string(trouble.limit) + " transfers at a time, " +
                         std::to_string(trouble.gapMs) + " ms apart. Wait, please ...";
    }
    if (text != statusText_) SetStatus(text);
}

void DownloadForm::ArmWake() {
    std::int64_t at = DownloadSchedule::kNever;
    // What was due when the pass began waits for a control, or for an entry to probe: an
    // attempt's end pumps again. What fell due while the pass ran is taken up at once.
    if (phase_ != Phase::Idle && schedule_ && !DownloadBreak) at = schedule_->WakeAt(pumpedAt_);
    if (at == wakeAt_) return;
    StopWake();
    wakeAt_ = at;
    if (at == DownloadSchedule::kNever) return;
    wake_ = door().StartTimer(std::max<std::int64_t>(at - door().MonotonicMs(), 0), [this] {
        wake_ = 0;
        wakeAt_ = DownloadSchedule::kNever;
        Pump();
    });
}

void DownloadForm::StopWake() {
    if (wake_ != 0) {
        // The form may outlive the door at the very end of the program.
        if (Door* d = InstalledDoor()) d->CancelTimer(wake_);
        wake_ = 0;
    }
    wakeAt_ = DownloadSchedule::kNever;
}

void DownloadForm::ClearSchedule() {
    StopWake();
    schedule_.reset();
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
    if (done && schedule_ && !schedule_->Done()) done = false;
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
        // Every URL looked at and wanted that no attempt saved was given up: the run waited out
        // all of them.
        std::string text = " End of downloading! ";
        text += std::to_string(saved_) + " saved, " +
                std::to_string(std::max(wanted_ - saved_, 0)) + " given up";
        if (downloadedBefore_ > 0)
            text += ", " + std::to_string(downloadedBefore_) + " skipped as downloaded before";
        text += '.';
        if (pastLimit_ > 0) {
            text += ' ';
            text += std::to_string(pastLimit_) + " list lines past the first " +
                    std::to_string(kMaxListEntries) + " left out.";
        }
        SetStatus(text);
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
