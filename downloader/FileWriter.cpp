// The thread that writes the download controls' files.
#include "FileWriter.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>

#include "Door.h"

namespace vel {

FileWriter& FileWriter::Instance() {
    static FileWriter writer;
    return writer;
}

// The dispatcher's awake and aboutToBlock signals go to LoopRuns with receiver_ as the context
// object, so the lambdas run on the thread that made the writer. Without a dispatcher canLook_
// stays false: BeginLook and EndLook then do nothing, and looks_ stays 0.
FileWriter::FileWriter() : receiver_(std::make_unique<QObject>()) {
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::awake, receiver_.get(),
                         [this] { LoopRuns(); });
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, receiver_.get(),
                         [this] { LoopRuns(); });
        canLook_ = true;
    }
}

FileWriter::~FileWriter() {
    {
        // stop_ is set under the mutex so that Loop's wait predicate cannot miss it. Loop still
        // empties work_ before it returns, so the join waits for queued work.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void FileWriter::SetInline(bool on, std::int64_t writeMs, std::int64_t perMegabyteMs) {
    inline_ = on;
    inlineWriteMs_ = on ? std::max<std::int64_t>(writeMs, 0) : 0;
    inlinePerMegabyteMs_ = on ? std::max<std::int64_t>(perMegabyteMs, 0) : 0;
    // A new setting starts a fresh queue end, so it does not inherit a wait left by earlier works.
    inlineFreeAt_ = 0;
}

void FileWriter::Run(std::function<bool()> work, std::function<void(bool, int)> done,
                     std::uint64_t bytes) {
    if (inline_) {
        const std::int64_t now = door().MonotonicMs();
        // The product is shifted, not the bytes. For example, writeMs 5, perMegabyteMs 8 and 3 MiB
        // (3145728 bytes): 3145728 * 8 >> 20 = 24, so takes is 29.
        const std::int64_t takes =
            inlineWriteMs_ + static_cast<std::int64_t>(
                                 bytes * static_cast<std::uint64_t>(inlinePerMegabyteMs_) >> 20);
        // If the work before ends at 100 and now is 90, this one ends at 129, so timers fall due
        // in the order of Run.
        inlineFreeAt_ = std::max(now, inlineFreeAt_) + takes;
        door().StartTimer(inlineFreeAt_ - now, [work = std::move(work), done = std::move(done)] {
            const bool ok = work();
            // errno is read at once, before done can change it.
            const int reason = errno;
            done(ok, reason);
        });
        return;
    }
    bool idle = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The thread starts on the first non-inline Run.
        if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
        work_.push_back({std::move(work), std::move(done)});
        idle = idle_;
    }
    // The thread only needs a wake-up while it waits. A busy thread checks work_ under the lock
    // before it sleeps again.
    if (idle) wake_.notify_one();
}

void FileWriter::BeginLook() {
    if (!canLook_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Under the lock, because Loop reads looks_ on the writer thread.
    ++looks_;
}

void FileWriter::EndLook() {
    if (canLook_) TakeOutcomes();
}

void FileWriter::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        idle_ = true;
        wake_.wait(lock, [this] { return stop_ || !work_.empty(); });
        idle_ = false;
        // The predicate lets the thread through with empty work only after stop_.
        if (work_.empty()) return;
        Work next = std::move(work_.front());
        work_.pop_front();
        // Unlocked during the work, so Run can queue more meanwhile.
        lock.unlock();
        const bool ok = next.work();
        const int reason = errno;
        lock.lock();
        outcomes_.push_back({std::move(next.done), ok, reason});
        // Inside a look, outcomes wait for EndLook unless an event loop ran inside it.
        if (looks_ == 0 || interrupted_) PostHandBack();
    }
}

void FileWriter::PostHandBack() {
    // At most one hand-back is queued. Later outcomes join outcomes_ and go back in the same pass.
    if (handBackPosted_) return;
    handBackPosted_ = true;
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this] {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                handBackPosted_ = false;
                // This acts as a look of its own, which TakeOutcomes' last decrement ends.
                // Meanwhile Loop posts nothing more.
                ++looks_;
            }
            TakeOutcomes();
        },
        Qt::QueuedConnection);
}

void FileWriter::TakeOutcomes() {
    for (;;) {
        std::vector<Outcome> outcomes;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (outcomes_.empty()) {
                // The look ends only once no outcome is left. interrupted_ clears when the last
                // look ends.
                if (--looks_ == 0) interrupted_ = false;
                return;
            }
            // The swap takes every outcome at once. The handlers run unlocked, so they may call
            // Run.
            outcomes.swap(outcomes_);
        }
        for (Outcome& o : outcomes) {
            // errno is restored so each handler sees it as its work left it.
            errno = o.reason;
            o.done(o.ok, o.reason);
        }
    }
}

void FileWriter::LoopRuns() {
    // looks_ changes on this thread only.
    if (looks_ == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    // An event loop running inside a look gets the waiting outcomes now, rather than at the look's
    // end.
    if (!outcomes_.empty()) PostHandBack();
}

}  // namespace vel
