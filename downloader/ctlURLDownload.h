// The download control: downloads one URL at a time over HTTP or HTTPS into a file, as a
// state machine over the program's one transport, driven by its events and by a timer of the
// platform door that watches the wait for the answer's head and, once an answer has begun, its
// progress. The download window holds five of them; its scheduler gives each free one a URL,
// and decides when a failed URL goes again. The body goes to a temporary file beside the target
// (written on the writer thread, see kHeldBodyLimit), which is renamed onto it only when the whole
// response has arrived.
#pragma once

#include <QObject>
#include <QUrl>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "AttemptFailure.h"
#include "Door.h"
#include "Transport.h"

namespace vel {

class ctlURLDownload;
class WholeFile;

// What shows a control: its three labels and two text boxes, and its width.
class DownloadControlView {
public:
    virtual ~DownloadControlView() = default;
    // The control's texts changed; the view shows them when it next refreshes, so a transfer
    // never waits for a repaint.
    virtual void ShowTexts(const ctlURLDownload& control) = 0;
    virtual void ShowWidths(std::int32_t controlWidth, std::int32_t textBoxWidth) = 0;
};

// True for the errors of a file that cannot be saved that tell of its folder, not of its name:
// the disk or quota is full, the folder may not be written, the device fails.
bool IsFolderError(int error);

// True for the statuses that are failed attempts, retried and never saved, those that curl's own
// --retry takes for transient: 408, 429, 500, 502, 503, 504.
bool IsTransientStatus(int status);

// The caption of the transfer state shown in labAction ("Standstill" .. "Comm. error", and
// n & " ???" for a state outside 0 to 12). State 12 shows "Saving buffer".
std::string TransferStateCaption(int state);

class ctlURLDownload : public QObject, private TransferClient {
    Q_OBJECT

public:
    // The values of ProcessResult.
    static constexpr std::int16_t kIdle = 0;
    static constexpr std::int16_t kRunning = 1;
    static constexpr std::int16_t kSaved = 2;
    static constexpr std::int16_t kFailed = 3;
    // The transfer states reported to Inet1_StateChanged.
    static constexpr int kRequesting = 5;
    static constexpr int kReceiving = 7;
    static constexpr int kCommError = 11;
    static constexpr int kComplete = 12;
    // Redirects followed within one attempt at most.
    static constexpr int kMaxRedirects = 10;
    // An attempt fails when the head of its answer has not come within ProcessTimeOut seconds
    // of its request (a redirect's target is a request of its own; a server may take long to
    // compose a page), when its answer has begun and then brings no byte for kStallMs, or when
    // less than kLowSpeedBytes of it have come in the last ProcessTimeOut seconds. A transfer
    // that keeps arriving is never cut, however long it takes.
    static constexpr std::int64_t kStallMs = 20000;
    static constexpr std::uint64_t kLowSpeedBytes = 1024;
    // The controls write their files on a thread of their own: the body is held in memory and,
    // once whole, the writer opens the temporary file, writes it and renames it onto
    // SaveFilePath (a body of kHeldBodyLimit bytes or more has its file opened and written as it
    // comes, and the writer ends it); the attempt ends as saved, and "Saved" is logged, only
    // when the rename is done. A file that cannot be saved there ends the attempt with the same
    // line as before, once the body has come. The writer keeps a file that it has begun when the
    // attempt is cancelled meanwhile.
    static constexpr std::size_t kHeldBodyLimit = 1024 * 1024;

    explicit ctlURLDownload(Transport& transport, QObject* parent = nullptr);
    ~ctlURLDownload() override;

    // ---- properties (the scheduler reads and writes them directly) -----------------------
    std::int16_t DownloadIndex = 0;     // number of this URL among the run's URLs
    std::int16_t DownloadIndexMax = 0;  // number of URLs of the run
    std::string DownloadURL;            // the list line's URL part, credentials included
    std::string SaveFilePath;           // the file that receives the response
    // The caller has just found nothing under SaveFilePath: the first attempt's file need not
    // look again.
    bool SaveFileLookedMissing = false;
    // Whether a response whose reading failed is still saved. A body that breaks off is a
    // communication error here and never saved under its name, whatever this says.
    bool SaveOnError = true;
    // The time-out of an attempt, in seconds of the door's monotonic clock: the longest wait for
    // the head of an answer, and the window in which at least kLowSpeedBytes must come (0 or
    // less: neither is watched; stalls are).
    std::int16_t ProcessTimeOut = 90;
    std::int32_t ControlWidth = 0;
    std::int16_t PassCountMax = 0;       // attempts allowed for this URL
    std::int16_t ProcessResult = kIdle;  // kIdle, kRunning, kSaved or kFailed
    std::int16_t ProcessStatus = 0;      // the last transfer state
    std::int16_t PassCount = 0;          // attempts started for this URL
    std::int16_t TransferError = 0;      // 1 when saving the response failed in this attempt
    // Why the last attempt failed (None while it runs and after a save): the scheduler tells an
    // outage of the URL's host, or of the save folder, from the URL's own trouble by it.
    AttemptFailure LastFailure = AttemptFailure::None;
    // The delay that the last attempt's answer asked for in its Retry-After field, in
    // milliseconds (a date as the time until it, 0 for one past), or -1 when it asked for none.
    std::int64_t RetryAfterMs = -1;

    // ---- what the control shows -----------------------------------------------------------
    std::string labUrlNum;
    std::string labAction;
    std::string labAttempt;
    std::string URLText;
    std::string SavePathText;

    // Starts (or restarts) the transfer of DownloadURL into SaveFilePath: takes the user name
    // and password parts off the URL part, counts the attempt, cancels a transfer still running,
    // and sends the GET at once; the wait for its head counts from the GET. The outcome comes
    // through Inet1_StateChanged. An address that is not fetched (UrlRefusal), or an empty save
    // path, ends the attempt in error at once, logged "Refused URL (" why "): " and the URL
    // part. A response is saved only with a final status (200 or more, but none that
    // IsTransientStatus takes) and a body that its framing says is whole; anything else is a
    // communication error that leaves SaveFilePath as it was (LastFailure says of what kind).
    // Each failed attempt logs why in one line; a saved one logs "Attempt=" n " Saved URL=" and
    // the URL part (passwords masked), followed by " (HTTP " status ")" when its status is not
    // 200.
    void StartDownload();
    // Stops any transfer, drops what it received, empties the texts and returns to idle.
    void CancelDownload();
    // Stops a transfer and returns to idle (kIdle) without yielding, its texts kept: the
    // scheduler has taken the URL back to try it later, or given it up. An attempt still running
    // is cut off and shows state 0 ("Standstill"); one that ended shows how it ended.
    void Release();
    // Sets ControlWidth and the text boxes' width (the width less their left edge, the frame
    // margin and a gap, but at least a minimum) and shows them.
    void ResizeControlWidth(std::int32_t ControlWidthValue);
    // A state reported by the transfer: shows its caption; 11 (communication error, also a
    // time-out) and states outside 0 to 12 end the attempt in error; 12 saves the response.
    void Inet1_StateChanged(int State);

    // True while a transfer is executing.
    bool IsExecuting() const;
    // When the running attempt's answer last moved (its head came, or its body moved) on the
    // door's clock; 0 before its head.
    std::int64_t LastMovedMs() const;
    void SetView(DownloadControlView* view);

    // Text box geometry of ResizeControlWidth, in pixels.
    static constexpr std::int32_t kTextBoxLeft = 120;
    static constexpr std::int32_t kFrameMargin = 8;
    static constexpr std::int32_t kTextBoxGap = 13;
    static constexpr std::int32_t kTextBoxMinWidth = 67;

signals:
    // The server answered the attempt (the head of an answer, or a redirect, came): once an
    // attempt, before its end.
    void answerBegan();
    // The attempt's final answer came whole and is no refusal: its file is to be written.
    void answerWhole();
    // The attempt ended: ProcessResult became 2 (saved) or 3 (error).
    void attemptEnded();

private:
    // The transport's events (TransferClient).
    bool TakeTransferBody(const char* data, std::size_t size) override;
    void TransferHeadArrived(int status) override;
    void TransferEnded(const TransferOutcome& outcome) override;
    // Sends the attempt's first GET.
    void SendAttempt();
    // Sends the GET of one step of the attempt (the address, or a redirect's target), and watches
    // the wait for its head.
    void Request(const QUrl& url);
    void FollowRedirect(const std::string& target);
    // Notes that the server answered (once an attempt).
    void NoteAnswer();
    // The watch of the attempt: the wait for its head has lasted too long, or its answer has
    // stalled or goes too slowly (a transfer still running then ends in error), or it looks
    // again later.
    void OnWatch();
    // Starts the watch's timer for the time `at` of the door's clock.
    void Watch(std::int64_t now, std::int64_t at);
    // When the watch of a body looks next: for a stall, or when a look falls out of the window.
    std::int64_t NextLook(std::int64_t now) const;
    void StopWatch();
    // Ends the attempt as a communication error of the kind and logs why.
    void FailTransfer(const std::string& why, AttemptFailure failure);
    // The response is complete: renames the temporary file onto SaveFilePath and logs it.
    void SaveBufferToFile();
    // The saving is done (the rename, when `saved`; else errno tells why it failed).
    void FinishSaving(bool saved);
    // Ends the attempt in error when saving failed (errno tells why), with a log line; it shows
    // state 11 ("Comm. error").
    void FailSaving();
    // Detaches and aborts the transfer, stops its watch, and drops the temporary file.
    void DropTransfer();
    // Lets go of a file in the writer's hands: its outcome is no longer told.
    void DropSaveJob();
    // Whether the attempt's file may take the dispatch's look (SaveFileLookedMissing) for its
    // own: only the first attempt, which follows that look at once; a restart looks again.
    bool TargetLookedMissing() const { return SaveFileLookedMissing && PassCount == 1; }
    void EndAttempt(std::int16_t result);
    void Show();

    Transport& transport_;
    Transport::Id transfer_ = 0;  // the running step's transfer, 0 when none
    QUrl address_;                // the running step's address
    std::unique_ptr<WholeFile> file_;
    int saveErrno_ = 0;     // why the file did not take the body
    std::string heldBody_;  // the body not yet written
    struct SaveJob;
    std::shared_ptr<SaveJob> saveJob_;  // the file in the writer's hands, null when none
    TimerId watch_ = 0;                 // the door's timer of the running attempt, 0 when none
    std::int64_t headDueAt_ = 0;        // the running step's head must have come by then (0: none)
    std::int64_t lastByteAt_ = 0;       // when the body last brought something
    bool inBody_ = false;               // the final answer's head has come: its progress is watched
    // The body's bytes received so far at the watch's looks, oldest first, back to the last look
    // that lies a whole time-out window ago: what came in the last window.
    struct Progress {
        std::int64_t at;
        std::uint64_t bytes;
    };
    std::deque<Progress> progress_;
    int redirects_ = 0;
    int finalStatus_ = 0;    // the status of the attempt's final answer, 0 before it ends
    bool answered_ = false;  // something of an answer came in this attempt (a head, a redirect)
    unsigned cancels_ = 0;   // counts CancelDownload calls
    std::string CurURL;
    QUrl curUrl_;  // CurURL parsed
    std::string CurUserName;
    std::string CurPassword;
    DownloadControlView* view_ = nullptr;
};

}  // namespace vel
