// The start of Tarquel: the log, manual mode, automatic mode and unusable parameters.
#include <gtest/gtest.h>

#include "AppState.h"
#include "DownloadForm.h"
#include "DownloaderFixture.h"
#include "DownloaderState.h"
#include "TarquelMain.h"

namespace vel {
namespace {

class TarquelMainTest : public testing::DownloaderFixture {
protected:
    void SetUp() override {
        DownloaderFixture::SetUp();
        // The automatic run ends the program through endProgram; recording each status here keeps
        // the test process alive and gives the parameters test something to wait on.
        form.endProgram = [this](int status) { ended.push_back(status); };
    }
    DownloadForm form;
    std::vector<int> ended;
    int shown = 0;
};

TEST_F(TarquelMainTest, NoArgumentStartsManualMode) {
    WriteFile(TempPath("Tarquel.log"), "an old line\r\n");
    URLListPath = "left over";
    std::string folder = TempFolder();
    // Main is expected to add the separator back, so ProgramFolderPath below equals TempFolder()
    // with its "/".
    folder.pop_back();  // the executable's folder comes without its "/"
    // An argument of blanks only counts as none, so manual mode starts; the lambda counts how
    // often the window is shown.
    Main("   ", folder, form, [&] { ++shown; });
    EXPECT_EQ(ProgramFolderPath, TempFolder());
    EXPECT_EQ(AutomationMode, 0);
    EXPECT_EQ(AutoRunMode, 0);
    // Manual mode clears a list path left over from before.
    EXPECT_EQ(URLListPath, "");
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(form.ListChoiceVisible());
    EXPECT_TRUE(form.RunCommandsEnabled());
    EXPECT_FALSE(form.IsRunning());
    // The existing log is kept and appended to: its old line first, then a separator line and the
    // start message.
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{
                              "an old line",
                              "**************************************************************"
                              "************",
                              "Starting Tarquel."}));
}

TEST_F(TarquelMainTest, AParametersFileStartsTheDownloadAtOnce) {
    // The list's one entry points at port 1, whose connections are refused. The parameters file
    // holds the list path, an empty line and the result path.
    WriteFile(TempPath("L.htmurls"), "SaveTo(A.html):http://127.0.0.1:1/\r\n");
    WriteFile(TempPath("P.dwnparams"),
              TempPath("L.htmurls") + "\r\n\r\n" + TempPath("R.dwnresult"));
    // The blanks around the path are trimmed: the logged command line holds the path alone.
    Main("  " + TempPath("P.dwnparams") + " ", TempFolder(), form, [&] { ++shown; });
    EXPECT_EQ(AutomationMode, 1);
    EXPECT_EQ(AutoRunMode, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(form.ListChoiceVisible());
    EXPECT_FALSE(form.RunCommandsEnabled());
    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "Starting automatic mode with coomand line: " + TempPath("P.dwnparams"));
    // The run is under way and ends the program by itself (its host, which refuses, once its
    // outage has lasted the limit).
    for (int second = 0; ended.empty() && second < 200; ++second) {
        // Each pass lets events run for up to 20 ms, then moves the simulated clock by 1 s. At
        // most 200 passes give 200 s, more than the 120 s outage limit.
        RunUntil([&] { return !ended.empty(); }, 20);
        door_.AdvanceMs(1000);
    }
    ASSERT_FALSE(ended.empty());
    // The result file says OK although the list's only host refused every connection.
    EXPECT_EQ(ReadFile(TempPath("R.dwnresult")), "OK\r\n");
}

TEST_F(TarquelMainTest, UnusableParametersEndTheProgram) {
    // With no display, the error box still goes out as one "message" call to the door.
    door_.display = false;
    // Ending the program is raised as ProcessEnded, so Main never returns and the window is never
    // shown.
    EXPECT_THROW(Main(TempPath("Missing.dwnparams"), TempFolder(), form, [&] { ++shown; }),
                 testing::ProcessEnded);
    EXPECT_EQ(AutomationMode, 2);
    EXPECT_EQ(shown, 0);
    const auto boxes = door_.CallsOf("message");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Tarquel automation parameters error! End of program!");
    ASSERT_EQ(door_.CallsOf("end").size(), 1u);
    // The end call carries the exit status 1 as text.
    EXPECT_EQ(door_.CallsOf("end")[0].text, "1");
    EXPECT_EQ(LastLogText(), "Message: Tarquel automation parameters error! End of program!");
}

}  // namespace
}  // namespace vel
