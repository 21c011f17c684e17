// The download control.
#include "ctlURLDownload.h"

#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <mutex>

#include "ActivityLog.h"
#include "AsciiText.h"
#include "FileWriter.h"
#include "Hooks.h"
#include "NumberText.h"
#include "SystemErrorText.h"
#include "UnfinishedFiles.h"
#include "UrlList.h"
#include "WholeFile.h"

namespace vel {

namespace {

const char* const kStateCaptions[] = {"Standstill",   "Looking IP",   "Found IP",    "Conecting",
                                      "Connected",    "Request->",    "Request OK",  "Response <-",
                                      "Response OK",  "Disconecting", "Disconected", "Comm. error",
                                      "Saving buffer"};

QUrl ParsedUrl(const std::string& address) {
    return QUrl(QString::fromStdString(address), QUrl::TolerantMode);
}

// What an answer of the status tells of the attempt: None for a status that is no failed attempt.
AttemptFailure FailureOfStatus(int status) {
    if (status == 429) return AttemptFailure::Throttled;
    return IsTransientStatus(status) ? AttemptFailure::Transient : AttemptFailure::None;
}

}  // namespace

// A file handed to the writer. The control that handed it over is told the outcome from the
// event loop; one that is gone, or has dropped the file meanwhile, is not.
struct ctlURLDownload::SaveJob {
    std::string path;
    bool lookedMissing = false;
    std::unique_ptr<WholeFile> file;  // open already for a large body
    std::string body;
    ctlURLDownload* owner = nullptr;  // on the event loop's thread only
};

bool IsFolderError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO ||
           error == EACCES || error == EPERM;
}

bool IsTransientStatus(int status) {
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 ||
           status == 504;
}

std::string TransferStateCaption(int state) {
    if (state >= 0 && state <= 12) return kStateCaptions[state];
    return std::to_string(state) + " ???";
}

ctlURLDownload::ctlURLDownload(Transport& transport, QObject* parent)
    : QObject(parent), transport_(transport) {
    YieldToEvents();
}

ctlURLDownload::~ctlURLDownload() {
    DropTransfer();
}

void ctlURLDownload::DropSaveJob() {
    if (!saveJob_) return;
    // The writer finishes the file (it is whole); the outcome goes nowhere.
    saveJob_->owner = nullptr;
    saveJob_.reset();
}

bool ctlURLDownload::IsExecuting() const {
    return transfer_ != 0;
}

std::int64_t ctlURLDownload::LastMovedMs() const {
    if (transfer_ == 0 || !inBody_) return 0;
    return std::max(lastByteAt_, transport_.ProgressOf(transfer_).lastActivityMs);
}

void ctlURLDownload::SetView(DownloadControlView* view) {
    view_ = view;
    Show();
}

void ctlURLDownload::Show() {
    if (view_) view_->ShowTexts(*this);
}

void ctlURLDownload::StartDownload() {
    const UrlCredentials parts = SplitCredentials(DownloadURL);
    CurUserName = parts.userName;
    CurPassword = parts.password;
    CurURL = parts.url;

    labUrlNum = std::to_string(DownloadIndex) + " of\r\n     " + std::to_string(DownloadIndexMax);
    labAction = "Start";
    ++PassCount;
    labAttempt = formatWholeExport(PassCount) + "/" + std::to_string(PassCountMax);
    URLText = "URL=" + CurURL;
    SavePathText = "SavePath=" + SaveFilePath;
    Show();
    const unsigned started = cancels_;
    YieldToEvents();
    // A cancel that came while the window had its events (a break, a quit) stands.
    if (cancels_ != started) return;

    DropTransfer();
    TransferError = 0;
    finalStatus_ = 0;
    ProcessResult = kRunning;
    LastFailure = AttemptFailure::None;
    RetryAfterMs = -1;

    curUrl_ = ParsedUrl(CurURL);
    std::string refusal = UrlRefusal(curUrl_);
    if (refusal.empty() && SaveFilePath.empty()) refusal = "no file to save it to";
    if (!refusal.empty()) {
        WriteActivityLog("Refused URL (" + refusal + "): " + MaskPasswords(DownloadURL));
        LastFailure = AttemptFailure::Other;
        Inet1_StateChanged(kCommError);
        return;
    }
    SendAttempt();
}

void ctlURLDownload::SendAttempt() {
    redirects_ = 0;
    answered_ = false;
    Request(curUrl_);
    Inet1_StateChanged(kRequesting);
    YieldToEvents();
}

void ctlURLDownload::Watch(std::int64_t now, std::int64_t at) {
    watch_ = door().StartTimer(std::max<std::int64_t>(at - now, 0), [this] {
        watch_ = 0;
        OnWatch();
    });
}

void ctlURLDownload::Request(const QUrl& parsed) {
    TransferRequest request;
    // The address as a server takes it: blanks and other characters a URL may not hold are
    // percent-encoded, the fragment stays here.
    request.url = parsed.adjusted(QUrl::RemoveFragment).toEncoded(QUrl::FullyEncoded).toStdString();
    // Redirects are followed here, step by step, so that each is checked and the credentials go
    // only to the list line's own origin.
    request.withCredentials =
        (!CurUserName.empty() || !CurPassword.empty()) && OriginOf(parsed) == OriginOf(curUrl_);
    request.userName = CurUserName;
    request.password = CurPassword;
    address_ = parsed;
    inBody_ = false;
    progress_.clear();
    transfer_ = transport_.Start(request, *this);
    // One timer watches the attempt, and most steps end before it fires.
    StopWatch();
    const std::int64_t now = door().MonotonicMs();
    headDueAt_ = ProcessTimeOut > 0 ? now + std::int64_t{ProcessTimeOut} * 1000 : 0;
    if (headDueAt_ > 0) Watch(now, headDueAt_);
}

void ctlURLDownload::CancelDownload() {
    ++cancels_;
    labUrlNum.clear();
    labAction.clear();
    labAttempt.clear();
    URLText.clear();
    SavePathText.clear();
    Show();
    YieldToEvents();
    DropTransfer();
    ProcessResult = kIdle;
    ProcessStatus = 0;
    YieldToEvents();
}

void ctlURLDownload::Release() {
    DropTransfer();
    // An attempt cut off shows that nothing goes on any more; one that ended keeps its end.
    if (ProcessResult == kRunning) {
        ProcessStatus = 0;
        labAction = TransferStateCaption(0);
    }
    ProcessResult = kIdle;
    Show();
}

void ctlURLDownload::ResizeControlWidth(std::int32_t ControlWidthValue) {
    ControlWidth = ControlWidthValue;
    const std::int32_t textWidth = std::max<std::int32_t>(
        ControlWidthValue - kTextBoxLeft - kFrameMargin - kTextBoxGap, kTextBoxMinWidth);
    if (view_) view_->ShowWidths(ControlWidth, textWidth);
    YieldToEvents();
}

void ctlURLDownload::Inet1_StateChanged(int State) {
    ProcessStatus = static_cast<std::int16_t>(State);
    labAction = TransferStateCaption(State);
    Show();
    if (State == kComplete) {
        SaveBufferToFile();
        return;
    }
    if (State == kCommError || State < 0 || State > kComplete) {
        if (LastFailure == AttemptFailure::None) LastFailure = AttemptFailure::Other;
        DropTransfer();
        EndAttempt(kFailed);
    }
    YieldToEvents();
}

bool ctlURLDownload::TakeTransferBody(const char* data, std::size_t size) {
    // Inside the transport's read: the bytes go to the temporary file, nothing else happens.
    if (!file_) {
        // Held for the writer, which also opens the file; a large body is written out here.
        // Room for twice the first piece at once: a page of a few pieces is not copied again.
        if (heldBody_.empty()) heldBody_.reserve(2 * size);
        heldBody_.append(data, size);
        if (heldBody_.size() < kHeldBodyLimit) return true;
        file_ = std::make_unique<WholeFile>(SaveFilePath, TargetLookedMissing());
        if (!file_->Open()) {
            saveErrno_ = errno;
            return false;
        }
        // What was held goes out first; the rest of a large body goes out as it comes.
        const bool written = file_->Write(heldBody_.data(), heldBody_.size());
        heldBody_ = std::string();
        if (!written) {
            saveErrno_ = errno;
            return false;
        }
        return true;
    }
    if (!file_->Write(data, size)) {
        saveErrno_ = errno;
        return false;
    }
    return true;
}

void ctlURLDownload::TransferHeadArrived(int) {
    inBody_ = true;
    headDueAt_ = 0;
    lastByteAt_ = door().MonotonicMs();
    progress_.assign(1, {lastByteAt_, transport_.ProgressOf(transfer_).receivedBytes});
    // The body's progress is watched from now on.
    if (transfer_ != 0) {
        StopWatch();
        Watch(lastByteAt_, NextLook(lastByteAt_));
    }
    NoteAnswer();
    if (ProcessStatus != kReceiving) Inet1_StateChanged(kReceiving);
}

void ctlURLDownload::NoteAnswer() {
    if (answered_) return;
    answered_ = true;
    emit answerBegan();
}

void ctlURLDownload::TransferEnded(const TransferOutcome& outcome) {
    transfer_ = 0;
    finalStatus_ = outcome.status;
    RetryAfterMs = outcome.retryAfterMs;
    if (outcome.clientRefused) {
        errno = saveErrno_;
        FailSaving();
        return;
    }
    const AttemptFailure ofStatus = FailureOfStatus(outcome.status);
    if (!outcome.whole) {
        const AttemptFailure failure = ofStatus != AttemptFailure::None ? ofStatus
                                       : outcome.status == 0 && !answered_
                                           ? AttemptFailure::Connection
                                           : AttemptFailure::Other;
        FailTransfer(outcome.status > 0
                         ? "HTTP " + std::to_string(outcome.status) + ", " + outcome.error
                         : outcome.error,
                     failure);
        return;
    }
    // An overloaded or unreachable server (or a proxy before it) says so in its page: that
    // page is no file of the list, and the URL is tried again.
    if (ofStatus != AttemptFailure::None) {
        FailTransfer("HTTP " + std::to_string(outcome.status), ofStatus);
        return;
    }
    if (!outcome.redirectTo.empty()) {
        FollowRedirect(outcome.redirectTo);
        return;
    }
    StopWatch();
    emit answerWhole();
    Inet1_StateChanged(kComplete);
}

void ctlURLDownload::FollowRedirect(const std::string& target) {
    // The redirect's own page is not the content; the next head is waited for anew.
    NoteAnswer();
    heldBody_.clear();
    if (file_) {
        file_->Discard();
        file_.reset();
    }
    const QUrl from = address_;
    const QUrl to = ParsedUrl(target);
    const std::string scheme = ToLowerAscii(to.scheme().toStdString());
    // Only http and https are followed, never from https down to http, and not for ever.
    const bool allowed =
        (scheme == "https" ||
         (scheme == "http" && ToLowerAscii(from.scheme().toStdString()) != "https")) &&
        !to.host().isEmpty() && ++redirects_ <= kMaxRedirects;
    if (!allowed) {
        WriteActivityLog("Refused redirect to: " + MaskPasswords(target));
        LastFailure = AttemptFailure::Other;
        Inet1_StateChanged(kCommError);
        return;
    }
    Request(to);
}

void ctlURLDownload::OnWatch() {
    if (transfer_ == 0) return;
    const std::int64_t now = door().MonotonicMs();
    if (!inBody_) {
        if (headDueAt_ > 0 && now >= headDueAt_) {
            FailTransfer("no answer within " + std::to_string(ProcessTimeOut) + " seconds",
                         answered_ ? AttemptFailure::Other : AttemptFailure::Silent);
        } else if (headDueAt_ > 0) {
            Watch(now, headDueAt_);
        }
        return;
    }
    // The transport knows when the body last moved (its bytes, or a slice of its decoding), and
    // what of it came over the connection.
    const Transport::Progress progress = transport_.ProgressOf(transfer_);
    lastByteAt_ = std::max(lastByteAt_, progress.lastActivityMs);
    if (now - lastByteAt_ >= kStallMs) {
        FailTransfer("no byte for " + std::to_string(kStallMs / 1000) + " seconds",
                     AttemptFailure::Stalled);
        return;
    }
    if (ProcessTimeOut > 0) {
        // What came since the last look a whole window ago: the looks come at least every
        // kStallMs, so that look is at most that much older than the window.
        const std::int64_t window = std::int64_t{ProcessTimeOut} * 1000;
        progress_.push_back({now, progress.receivedBytes});
        while (progress_.size() >= 2 && progress_[1].at <= now - window) progress_.pop_front();
        if (progress_.front().at <= now - window &&
            progress.receivedBytes - progress_.front().bytes < kLowSpeedBytes) {
            FailTransfer("less than " + std::to_string(kLowSpeedBytes / 1024) + " KB in " +
                             std::to_string(ProcessTimeOut) + " seconds",
                         AttemptFailure::Stalled);
            return;
        }
    }
    Watch(now, NextLook(now));
}

std::int64_t ctlURLDownload::NextLook(std::int64_t now) const {
    std::int64_t at = lastByteAt_ + kStallMs;
    if (ProcessTimeOut > 0) {
        const std::int64_t window = std::int64_t{ProcessTimeOut} * 1000;
        for (const Progress& look : progress_)
            if (look.at + window > now) {
                at = std::min(at, look.at + window);
                break;
            }
    }
    return at;
}

void ctlURLDownload::FailTransfer(const std::string& why, AttemptFailure failure) {
    WriteActivityLog("Failed attempt" + formatWholeExport(PassCount) + " (" + why +
                     ") URL=" + MaskPasswords(DownloadURL));
    LastFailure = failure;
    Inet1_StateChanged(kCommError);
}

void ctlURLDownload::StopWatch() {
    if (watch_ == 0) return;
    // The control may outlive the door at the very end of the program.
    if (Door* d = InstalledDoor()) d->CancelTimer(watch_);
    watch_ = 0;
}

void ctlURLDownload::SaveBufferToFile() {
    labAction = "Saving buffer";
    Show();
    const unsigned started = cancels_;
    YieldToEvents();
    if (cancels_ != started) return;
    TransferError = 0;
    auto job = std::make_shared<SaveJob>();
    job->file = std::move(file_);
    job->path = SaveFilePath;
    job->lookedMissing = TargetLookedMissing();
    job->body.swap(heldBody_);
    job->owner = this;
    saveJob_ = job;
    const std::uint64_t bytes = job->body.size();
    FileWriter::Instance().Run(
        [job] {
            const std::lock_guard<std::mutex> writing(FileWritingMutex());
            // A body held whole is written here (an empty response is an empty file).
            if (!job->file) {
                job->file = std::make_unique<WholeFile>(job->path, job->lookedMissing);
                if (!job->file->Open()) return false;
            }
            const bool saved =
                (job->body.empty() || job->file->Write(job->body.data(), job->body.size())) &&
                job->file->Commit();
            const int reason = errno;
            job->file.reset();
            errno = reason;
            return saved;
        },
        [job](bool saved, int reason) {
            ctlURLDownload* owner = job->owner;
            if (!owner || owner->saveJob_ != job) return;
            owner->saveJob_.reset();
            errno = reason;
            owner->FinishSaving(saved);
        },
        bytes);
}

void ctlURLDownload::FinishSaving(bool saved) {
    if (!saved) {
        FailSaving();
        return;
    }
    file_.reset();
    labAction = "Buffer saved!";
    Show();
    YieldToEvents();
    // A page other than 200 (a 404, a 204) is the server's answer and kept, but the log says
    // which it was.
    std::string line =
        "Attempt=" + formatWholeExport(PassCount) + " Saved URL=" + MaskPasswords(DownloadURL);
    if (finalStatus_ != 200) line += " (HTTP " + std::to_string(finalStatus_) + ")";
    WriteActivityLog(line);
    EndAttempt(kSaved);
}

void ctlURLDownload::FailSaving() {
    const int reason = errno;
    TransferError = 1;
    LastFailure = IsFolderError(reason) ? AttemptFailure::Saving : AttemptFailure::Other;
    DropTransfer();
    // The attempt ends as a communication error, whatever it showed while it was saving.
    ProcessStatus = kCommError;
    labAction = TransferStateCaption(kCommError);
    std::string text = "File cannot be saved: " + SaveFilePath;
    if (reason != 0) text += " (" + SystemErrorText(reason) + ")";
    WriteActivityLog(text);
    EndAttempt(kFailed);
}

void ctlURLDownload::DropTransfer() {
    StopWatch();
    DropSaveJob();
    heldBody_.clear();
    if (transfer_ != 0) {
        const Transport::Id id = transfer_;
        transfer_ = 0;
        transport_.Abort(id);
    }
    if (file_) {
        file_->Discard();
        file_.reset();
    }
}

void ctlURLDownload::EndAttempt(std::int16_t result) {
    ProcessResult = result;
    Show();
    emit attemptEnded();
}

}  // namespace vel
