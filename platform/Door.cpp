// The installed door, the rule for unattended dialogs and the form presenters.
#include "Door.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "AppState.h"
#include "AsciiText.h"

namespace vel {

namespace {
Door* g_door = nullptr;
MessageLogSink g_messageLogSink = nullptr;
}  // namespace

// Hour 0 prints as 12 AM and 13 as 1 PM, so 13:05:09 gives "1:05:09 PM".
std::string formatLongTime(const DateTime& t) {
    int h = t.hour % 12;
    if (h == 0) h = 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h, t.minute, t.second,
                  t.hour < 12 ? "AM" : "PM");
    return buf;
}

// The request is reported before the unattended check, so an observer sees every box, also those
// answered automatically.
MsgAnswer Door::MessageBox(const std::string& text, const std::string& title, MsgButtons buttons) {
    DialogRequested({"message", title, text, buttons, {}});
    if (DialogsAreUnattended()) {
        LogUnattendedMessage(text);
        return UnattendedAnswer(buttons);
    }
    return ShowMessageBox(text, title, buttons);
}

std::optional<std::string> Door::InputBox(const std::string& prompt, const std::string& title,
                                          const std::string& proposal) {
    DialogRequested({"input", title, prompt, MsgButtons::OKCancel, {proposal}});
    if (DialogsAreUnattended()) return std::nullopt;
    return ShowInputBox(prompt, title, proposal);
}

std::string Door::OpenFileDialog(const std::string& title, const std::string& filter,
                                 const std::string& startFolder) {
    DialogRequested({"open", title, filter, MsgButtons::OKCancel, {startFolder}});
    if (DialogsAreUnattended()) return {};
    return ShowOpenFileDialog(title, filter, startFolder);
}

std::string Door::SaveFileDialog(const std::string& title, const std::string& filter,
                                 const std::string& startFolder, const std::string& defaultName) {
    DialogRequested({"save", title, filter, MsgButtons::OKCancel, {startFolder, defaultName}});
    if (DialogsAreUnattended()) return {};
    return ShowSaveFileDialog(title, filter, startFolder, defaultName);
}

// The caption serves as both title and text of the request.
bool Door::ShowFormOfType(std::type_index type, const std::string& caption, void* form) {
    DialogRequested({"form", caption, caption, MsgButtons::OK, {}});
    if (DialogsAreUnattended()) return false;
    return PresentForm(type, caption, form);
}

void Door::DialogRequested(const DialogRequest&) {}

// A form type with no presenter is logged rather than shown, and its caller then treats it as
// cancelled.
bool Door::PresentForm(std::type_index type, const std::string& caption, void* form) {
    const auto it = presenters_.find(type);
    if (it == presenters_.end()) {
        LogUnattendedMessage("No window shows the form \"" + caption + "\".");
        return false;
    }
    it->second(form);
    return true;
}

void InstallDoor(Door* door) {
    g_door = door;
}

Door& door() {
    if (!g_door) throw std::logic_error("No platform door is installed.");
    return *g_door;
}

Door* InstalledDoor() {
    return g_door;
}

// Goes through door(), so it throws when no door is installed. AutoRunMode 1 alone makes dialogs
// unattended even with a display.
bool DialogsAreUnattended() {
    return AutoRunMode == 1 || !door().HasDisplay();
}

// YesNo and YesNoCancel answer No; OK and OKCancel answer OK.
MsgAnswer UnattendedAnswer(MsgButtons buttons) {
    return buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel ? MsgAnswer::No
                                                                              : MsgAnswer::OK;
}

void SetMessageLogSink(MessageLogSink sink) {
    g_messageLogSink = sink;
}

void LogUnattendedMessage(const std::string& text) {
    if (g_messageLogSink) g_messageLogSink("Message: " + text);
}

namespace {

// Why the text editor did not start, by the door's choice of it: $VISUAL, else $EDITOR, else
// xdg-open.
std::string TextEditorFailure() {
    // Blank values are skipped, so an empty $VISUAL falls through to $EDITOR.
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(variable);
        if (value && !TrimAsciiSpace(value).empty())
            return std::string("$") + variable + " (" + value + ") did not start";
    }
    return door().FindProgram("xdg-open").empty() ? "no $VISUAL, $EDITOR or xdg-open"
                                                  : "xdg-open did not start";
}

}  // namespace

// The reason's first letter is upper-cased and a full stop is added for the box. For example,
// "xdg-open did not start" shows as "Xdg-open did not start." The box itself follows the
// unattended rule.
bool OpenInTextEditorOrReport(const std::string& path, const std::string& title) {
    if (door().OpenInTextEditor(path)) return true;
    const std::string why = TextEditorFailure();
    if (g_messageLogSink)
        g_messageLogSink("Text editor cannot be started: " + path + " (" + why + ")");
    door().MessageBox("Text editor cannot be started!\r\n" + path + "\r\n" + ToUpperAscii(why[0]) +
                          why.substr(1) + ".",
                      title, MsgButtons::OK);
    return false;
}

}  // namespace vel
