// The start of Vellicor: the program folder, the activity log, the parameter defaults, the
// frame and main windows, and the command line, which chooses manual use, an unattended run
// of an .autorun file, or an error that ends the program.
#pragma once

#include <functional>
#include <string>

namespace vel {

// Runs the start, in this order: ProgramFolderPath = the executable's folder; the log
// "Vellicor.log" with "Starting Vellicor." (a log that is no regular file ends the process with
// status 1); BrowserPath "", the parameter defaults, SilentMode 0, CommandLineRunStatus -1;
// showWindows() (shows the frame and loads the main window); a yield; CommandLineText from the
// command line; then by ParseCommandLine's verdict: manual mode ("Starting manual mode.";
// without a display the reason is logged instead and the process ends with status 1), the
// unattended run ("Starting automatic mode with command line: " and RunAutorunMode), or the
// error ("Command line options error! Command line options = " logged, the four-line error box,
// a yield and the end of the process with status 1). Once the unattended run is over,
// CommandLineRunStatus holds its outcome: 0 when the run reached its end line, 2 when it did but
// files of its URL list were missing (MissingListFiles), 1 after a failure. Without a display the
// process then ends with that status, with no yield in between ("Exiting Vellicor." logged).
// Otherwise returns in the first two cases; the program then lives on in its windows, and ends with
// the run's status whenever it ends.
void Main(const std::string& commandLine, const std::string& executableFolder,
          const std::function<void()>& showWindows);

// The end of the program before the start has chosen manual use or begun the run that its
// command line names (a signal, or the end command, while the windows load or the start yields):
// logs what the start would have logged of its command line, and for an .autorun file the run's
// failure "Autorun mode - Error - <why>". True when the program is to end with status 1: the
// command line named an .autorun file (the run did not happen) or was an error; false when no
// start is unfinished or it was for manual use.
bool StopUnfinishedStart(const std::string& why);

// Classifies CommandLineText: AutoRunMode 0 when it is empty, 1 when it names a file of the
// program folder whose found name has at least 9 characters and which ends in ".autorun" (any
// case), else 2. Sets AutoRunFileName to the name.
void ParseCommandLine();

// The text of the command-line error box, its four lines each ended by CR LF.
std::string CommandLineErrorText();

}  // namespace vel
