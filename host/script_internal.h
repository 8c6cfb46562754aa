// What the script runner (script.cpp) and its commands (script_commands.cpp)
// share: the answers and dialog actions the commands queue for the modals
// to come, and the commands' hold on the runner.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/script.h"

struct DockletIcon;

// Answers queued by the script, taken in order by the modals as they come.
extern std::deque<std::string> gAnswers;       // ok, cancel, yes, no
extern std::deque<std::string> gFileAnswers;   // a path, or "cancel"
extern std::deque<std::string> gColorAnswers;  // RRGGBB, or "cancel"
extern std::deque<std::string> gMenuAnswers;   // a command number, or "dismiss"
// An answer fitted no button of its message box: the script fails.
extern bool gAnswerError;
// How many popup menus the script has answered so far.
extern int gMenusShown;

// A text as one output line: UTF-8, line breaks shown as \n.
std::string OneLine(std::u16string_view text);

// A "dlg" line, checked when it is read and applied when a modal comes.
struct DialogAction {
    std::string line;  // as written after "dlg", for the messages
    std::string verb;
    int id = 0;
    int number = 0;     // check's state, select's or tab's position
    bool byNumber = false;
    std::string text;   // typed text, entry or tab text, snapshot file
};
extern std::deque<DialogAction> gDialogActions;

// What a command may do to the runner: fail, make the lines after it wait,
// end the script. A copy may outlive the command (sleep, wait-idle).
struct RunnerControl {
    ScriptRunner* runner;

    void Fail(const std::string& message) const { runner->Fail(message); }
    // The lines after this one wait until EndWait and the next RunReady.
    void BeginWait() const { runner->waiting_ = true; }
    void EndWait() const { runner->waiting_ = false; }
    void RunReady() const { runner->RunReady(); }
    void Finish(bool save) const { runner->Finish(save); }
};

// The button of an answer word (ok, cancel, yes, no), or 0.
int AnswerId(const std::string& word);
// A whole decimal, hexadecimal (0x) or octal number.
bool ParseInt(const std::string& s, long long* out);

// Runs the command of one line (words[0], looked up in the table of
// commands) on the instance: its parser reads the arguments, then its
// handler acts. A failure prints "error: ..."; false when the runner must
// wait before the next line.
bool RunScriptCommand(RunnerControl runner, DockletIcon* icon, std::string line, std::vector<std::string> words);
