// The one thread that writes the download controls' files, in the order they were handed over
// (beside the event loop, which is a run's one busy thread over a fast connection), and hands each
// outcome back to the event loop (a wake-up of the loop per file would cost the loop what the
// thread saves it): outcomes that come together go back in one pass, and those that come while
// the loop looks (from BeginLook to EndLook, around a handling that takes it only a moment) go
// back at the look's end, without a wake-up. An event loop run inside a look (a yield, a dialog)
// may wait for an outcome, so it ends the looks under way. Without work the thread sleeps until a
// file is handed over: no thread waits busily. It lives until the end of the program (which ends
// by _Exit; a normal end lets it finish its work).
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vel {

class FileWriter {
public:
    // The program's writer, made on first use on the event loop's thread.
    static FileWriter& Instance();

    FileWriter();
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // From the event loop's thread: `work` runs on the writer, then `done` with its outcome (and
    // errno as the work left it) back on the event loop. `bytes`: what the work writes (only the
    // inline writer's time reads it). The handlers do not throw.
    void Run(std::function<bool()> work, std::function<void(bool ok, int reason)> done,
             std::uint64_t bytes = 0);
    // On: from now on `work` runs on the caller's thread, and `done` right after it, from a timer
    // of the platform door (never inside Run), so that neither a thread nor the wall clock takes
    // part (the tests of the download schedule, on a simulated network and clock). The works run
    // one after another in the order they were handed over, as on the one writer thread, each
    // taking `writeMs` plus `perMegabyteMs` for each MB (2^20 bytes) of its `bytes` on the door's
    // clock from its Run or from the end of the one before, whichever is later; with 0 and 0 the
    // timer falls due at once. Off: the writer thread, as the program has it. Negative times
    // count as 0.
    static void SetInline(bool on, std::int64_t writeMs = 0, std::int64_t perMegabyteMs = 0);
    // A look of the event loop's thread begins (they nest).
    void BeginLook();
    // Hands back the outcomes that have come, until none is left, and ends the look.
    void EndLook();

private:
    struct Work {
        std::function<bool()> work;
        std::function<void(bool, int)> done;
    };
    struct Outcome {
        std::function<void(bool, int)> done;
        bool ok;
        int reason;
    };
    void Loop();
    // With mutex_ held: the event loop takes the outcomes in a pass of its own.
    void PostHandBack();
    // Hands back the outcomes, until none is left, and ends a look.
    void TakeOutcomes();
    // The event loop runs (the dispatcher's signals come at every pass, and inside a look only
    // from an event loop run in it): the looks under way no longer take outcomes up.
    void LoopRuns();

    std::unique_ptr<QObject> receiver_;  // of the event loop's thread
    bool canLook_ = false;               // the dispatcher tells when an event loop runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> work_;
    std::vector<Outcome> outcomes_;  // a vector: an empty one, as most looks find, costs nothing
    bool idle_ = false;
    bool handBackPosted_ = false;
    int looks_ = 0;             // looks under way
    bool interrupted_ = false;  // an event loop ran inside them
    bool stop_ = false;
    std::thread thread_;
    static inline bool inline_ = false;
    static inline std::int64_t inlineWriteMs_ = 0;
    static inline std::int64_t inlinePerMegabyteMs_ = 0;
    static inline std::int64_t inlineFreeAt_ = 0;  // the inline writer's last work ends then
};

}  // namespace vel
