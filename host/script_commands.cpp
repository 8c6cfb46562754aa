// The script's commands: one table of name, argument parser and handler.
// Their names, output lines and error texts are those of the top-level
// README's "Automation" section.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "host/dock.h"
#include "host/dock_window.h"
#include "host/icon_widget.h"
#include "host/script_internal.h"
#include "platform/automation.h"
#include "platform/dialog_automation.h"
#include "platform/message_box.h"
#include "platform/qt_bridge.h"
#include "platform/text.h"
#include "platform/threads.h"
#include "platform/ui_thread.h"
#include "platform/windows.h"

using namespace platform;

// Carries out one script line on a docklet instance. RunScriptCommand looks the first word up in
// kCommands, has that entry's parser check the line and fill a CommandArgs, and calls the entry's
// handler only if the parser accepted. Handlers print results through the Dock and report failures
// through RunnerControl. Answers and dialog actions are only queued in the deques below, so a
// script must queue them before the line that opens the modal. Returning true lets the runner go
// on; sleep and wait-idle return false and later resume the runner from a timer, while the quit
// commands return false after finishing it.
std::deque<std::string> gAnswers;
std::deque<std::string> gFileAnswers;
std::deque<std::string> gColorAnswers;
std::deque<std::string> gMenuAnswers;
bool gAnswerError = false;
std::deque<DialogAction> gDialogActions;

// Zero can mean "no such word" because none of the four button identifiers is 0; ParseAnswer
// relies on that. Words are matched exactly, so "OK" gives 0.
int AnswerId(const std::string& word) {
    if (word == "ok") return IDOK;
    if (word == "cancel") return IDCANCEL;
    if (word == "yes") return IDYES;
    if (word == "no") return IDNO;
    return 0;
}

// Base 0 lets the prefix choose the base: "10" is 10, "010" is 8 and "0x10" is 16. Text without
// digits and numbers too large for long long make stoll throw, which becomes false with *out
// untouched.
bool ParseInt(const std::string& s, long long* out) {
    if (s.empty()) return false;
    std::size_t used = 0;
    try {
        *out = std::stoll(s, &used, 0);
    } catch (...) {
        return false;
    }
    // Refuses trailing characters: "12ab" converts to 12 with used at 2, but the size is 4. *out
    // has already been written by then, so callers must not use it after a false.
    return used == s.size();
}

namespace {

const char* BoolText(BOOL b) { return b ? "TRUE" : "FALSE"; }

// What follows the command word, with its surrounding blanks removed.
std::string RestOfLine(const std::string& line, const std::string& word) {
    // The word must occur in the line. It is searched for rather than taken to be at the start, so
    // blanks before it do no harm.
    std::size_t at = line.find(word);
    std::string rest = line.substr(at + word.size());
    std::size_t b = rest.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    // The carriage return is trimmed too, so a script with CRLF line ends does not get one at the
    // end of a file name. Blanks inside the rest are kept: "file-dialog  /tmp/a b " gives "/tmp/a
    // b".
    std::size_t e = rest.find_last_not_of(" \t\r");
    return rest.substr(b, e - b + 1);
}

// Positions-based splitting for "dlg" lines, whose last argument is free text
// that may itself look like a word or a number.
std::string NextWord(const std::string& s, std::size_t* pos) {
    // Leaves *pos on the blank that ended the word, not after it; the "text" action depends on
    // this. In "click 12" the first call returns "click" with *pos at 5, the second "12" with *pos
    // at 8, and a third returns "" and stays at 8.
    std::size_t b = s.find_first_not_of(" \t", *pos);
    if (b == std::string::npos) {
        *pos = s.size();
        return "";
    }
    std::size_t e = s.find_first_of(" \t", b);
    if (e == std::string::npos) e = s.size();
    *pos = e;
    return s.substr(b, e - b);
}

// Takes pos by value, so looking at the rest does not consume it and noMore can call it twice.
std::string TrimmedRest(const std::string& s, std::size_t pos) {
    std::size_t b = s.find_first_not_of(" \t", pos);
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Nine digits at most, so that the largest match, 999999999, fits an int and the std::stoi calls
// after this test cannot throw. A longer run of digits, or a number with a sign, counts as text.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Checks a "dlg" action as the script reads it, so a typo fails at its own
// line rather than when some modal later takes it.
bool ParseDialogAction(const std::string& actionLine, DialogAction* action, std::string* error) {
    // The line is kept as written because RunDialog echoes it, whatever the parsing below takes
    // from it.
    action->line = actionLine;
    std::size_t pos = 0;
    action->verb = NextWord(actionLine, &pos);
    const std::string& verb = action->verb;
    // Captures pos by reference, so it checks what follows the last word read at the moment it is
    // called, not at the moment it is defined.
    auto noMore = [&] {
        if (TrimmedRest(actionLine, pos).empty()) return true;
        *error = verb + ": unexpected argument: " + TrimmedRest(actionLine, pos);
        return false;
    };
    if (verb.empty()) {
        *error = "missing action";
        return false;
    }
    if (verb == "print" || verb == "where" || verb == "ok" || verb == "cancel" || verb == "escape" || verb == "close")
        return noMore();
    if (verb == "tab") {
        action->text = TrimmedRest(actionLine, pos);
        if (action->text.empty()) {
            *error = "tab: expected a tab's position or title";
            return false;
        }
        // "tab 2" is a position and "tab General" a title. The text is filled in both cases;
        // byNumber tells which of text and number counts.
        action->byNumber = AllDigits(action->text);
        if (action->byNumber) action->number = std::stoi(action->text);
        return true;
    }
    if (verb == "snapshot") {
        action->text = TrimmedRest(actionLine, pos);
        if (action->text.empty()) {
            *error = "snapshot: expected a file name";
            return false;
        }
        return true;
    }
    if (verb == "key") {
        action->text = TrimmedRest(actionLine, pos);
        if (action->text.empty()) {
            *error = "key: expected keys";
            return false;
        }
        // Keys are checked in UTF-16, the form the platform layer takes, while the action keeps
        // the UTF-8 text.
        if (!IsKeysText(Utf8ToUtf16(action->text))) {
            *error = "key: not a key sequence: " + action->text;
            return false;
        }
        return true;
    }
    if (verb == "focus") return noMore();
    if (verb != "text" && verb != "check" && verb != "click" && verb != "select" && verb != "items") {
        *error = "unknown action: " + verb;
        return false;
    }
    // From here on the action is one of the five that name a control, so the identifier is read
    // once for all of them.
    const std::string id = NextWord(actionLine, &pos);
    long long n = 0;
    if (id.empty()) {
        *error = verb + ": missing control identifier";
        return false;
    }
    // The range covers a 16-bit identifier read as signed or as unsigned, so both -1 and 65535
    // pass. ParseInt also lets it be written in hexadecimal: 0x3E9 is 1001.
    if (!ParseInt(id, &n) || n < -32768 || n > 65535) {
        *error = verb + ": not a control identifier: " + id;
        return false;
    }
    action->id = static_cast<int>(n);
    if (verb == "click" || verb == "items") return noMore();
    // In "text 5  hi" the identifier ends at 6, so the typed text starts at 7 and is " hi" with
    // one leading blank. "text 5" ends at the identifier and gives an empty text, which is
    // accepted.
    if (verb == "text") {
        // Everything after the one blank that ends the identifier is typed,
        // so leading and trailing blanks can be typed too.
        action->text = pos < actionLine.size() ? actionLine.substr(pos + 1) : "";
        return true;
    }
    if (verb == "check") {
        const std::string state = NextWord(actionLine, &pos);
        if (state != "0" && state != "1") {
            *error = "check: expected 0 or 1: " + state;
            return false;
        }
        // Stored as 1 or 0, the state the box is to have, not a request to toggle it.
        action->number = state == "1";
        return noMore();
    }
    // select
    action->text = TrimmedRest(actionLine, pos);
    if (action->text.empty()) {
        *error = "select: expected an entry's position or text";
        return false;
    }
    // Same rule as for tab: an entry whose own text is a number of up to nine digits is taken as a
    // position.
    action->byNumber = AllDigits(action->text);
    if (action->byNumber) action->number = std::stoi(action->text);
    return true;
}

// The docklet's strip window: the layered window its dock window owns. Its
// class is the docklet's own business.
HWND StripWindowOf(DockletIcon* icon) { return FindOwnedWindow(icon->hwnd, WS_EX_LAYERED); }

// One command line as its parser and handler see it.
struct CommandCall {
    RunnerControl runner;
    Dock& dock;
    // Handlers dereference this without a check, so the caller must pass an instance that lives
    // for the whole command.
    DockletIcon* icon;
    std::string line;                // without the instance prefix
    std::vector<std::string> words;  // the command, then its arguments

    // Needs words to hold at least the command itself.
    const std::string& Name() const { return words[0]; }
    void Fail(const std::string& message) const { runner.Fail(message); }
    // Whether the command has at least n arguments; fails it if not.
    bool NeedArgs(std::size_t n) const {
        // The command word is counted in words, hence n + 1. The failure is already reported when
        // this returns false, so a parser can simply return.
        if (words.size() >= n + 1) return true;
        Fail(Name() + ": missing argument");
        return false;
    }
};

// What a command's parser read from its line, for its handler.
struct CommandArgs {
    // The zeros matter: press-strip shares its handler with drag but has no arguments to parse, so
    // its move is 0, 0.
    long long x = 0, y = 0;
    // What wait-idle uses when the script gives no time.
    double seconds = 30;
    std::string text;
    std::string group;
    DialogAction action;
};

// A parser fails the command itself and returns false when the line does
// not fit; the handler returns false when the runner must wait before the
// next line (sleep, wait-idle, quit).
struct ScriptCommand {
    const char* name;
    // Plain function pointers, so the table can be a compile-time constant. A parser that returned
    // false without calling Fail would make its line vanish silently.
    bool (*parse)(CommandCall& c, CommandArgs* args);
    bool (*run)(CommandCall& c, const CommandArgs& args);
};

// --- parsers ---

// Any arguments are ignored.
bool NoArguments(CommandCall&, CommandArgs*) { return true; }

bool ParseExport(CommandCall& c, CommandArgs* args) {
    if (!c.NeedArgs(1)) return false;
    if (ParseInt(c.words[1], &args->x)) return true;
    c.Fail("export: not a number: " + c.words[1]);
    return false;
}

// A menu's answer, for "rightclick" and "rightclick-strip".
bool ParseMenuAnswer(CommandCall& c, CommandArgs*) {
    // Only checks the word. The handler queues words[1] itself, so the number reaches the menu's
    // answer queue in the script's own spelling.
    if (!c.NeedArgs(1)) return false;
    long long id = 0;
    if (c.words[1] == "dismiss" || ParseInt(c.words[1], &id)) return true;
    c.Fail(c.Name() + ": expected a command number or dismiss: " + c.words[1]);
    return false;
}

bool ParseTimer(CommandCall& c, CommandArgs* args) {
    if (!c.NeedArgs(1)) return false;
    if (ParseInt(c.words[1], &args->x) && args->x > 0) return true;
    c.Fail("timer: not a timer identifier: " + c.words[1]);
    return false;
}

bool ParseSave(CommandCall& c, CommandArgs* args) {
    // The defaults are set first: without arguments the instance goes to the dock's own ini file
    // under its own group. FILE and GROUP come only as a pair, so "save x.ini" fails rather than
    // guessing a group.
    args->text = c.dock.Options().iniFile;
    args->group = c.icon->group;
    if (c.words.size() == 3) {
        args->text = c.words[1];
        args->group = c.words[2];
    } else if (c.words.size() != 1) {
        c.Fail("save: expected no arguments or FILE GROUP");
        return false;
    }
    return true;
}

bool ParseWaitIdle(CommandCall& c, CommandArgs* args) {
    if (c.words.size() <= 1) return true;
    try {
        // Fractions are allowed: 0.5 becomes a deadline 500 ms away in the handler.
        args->seconds = std::stod(c.words[1]);
    } catch (...) {
        c.Fail("wait-idle: not a number of seconds: " + c.words[1]);
        return false;
    }
    return true;
}

bool ParseSleep(CommandCall& c, CommandArgs* args) {
    if (!c.NeedArgs(1)) return false;
    // Zero is allowed and still goes through a timer, so "sleep 0" gives the event loop a turn
    // before the next line.
    if (ParseInt(c.words[1], &args->x) && args->x >= 0) return true;
    c.Fail("sleep: not a number of milliseconds: " + c.words[1]);
    return false;
}

bool ParseAnswer(CommandCall& c, CommandArgs*) {
    if (!c.NeedArgs(1)) return false;
    if (AnswerId(c.words[1]) != 0) return true;
    c.Fail("answer: expected ok, cancel, yes or no: " + c.words[1]);
    return false;
}

bool ParseFileDialog(CommandCall& c, CommandArgs* args) {
    // Taken from the raw line rather than from words, so a path may contain blanks.
    args->text = RestOfLine(c.line, "file-dialog");
    if (!args->text.empty()) return true;
    c.Fail("file-dialog: expected a path or cancel");
    return false;
}

bool ParseColorDialog(CommandCall& c, CommandArgs*) {
    if (!c.NeedArgs(1)) return false;
    const std::string& answer = c.words[1];
    // Exactly six hexadecimal digits in either case, with no leading "#".
    const bool hex = answer.size() == 6 && answer.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (c.words.size() == 2 && (hex || answer == "cancel")) return true;
    c.Fail("color-dialog: expected RRGGBB or cancel");
    return false;
}

bool ParseDialog(CommandCall& c, CommandArgs* args) {
    std::string error;
    // Skips the three letters of "dlg". Only leading blanks are dropped after that, because blanks
    // at the end may belong to a "text" action.
    const std::string actionLine = c.line.substr(c.line.find("dlg") + 3);
    std::size_t b = actionLine.find_first_not_of(" \t");
    // A bare "dlg" passes an empty string, so that ParseDialogAction reports the missing action
    // like its other errors.
    if (ParseDialogAction(b == std::string::npos ? "" : actionLine.substr(b), &args->action, &error)) return true;
    c.Fail("dlg: " + error);
    return false;
}

bool ParsePrint(CommandCall& c, CommandArgs*) {
    if (!c.NeedArgs(1)) return false;
    const std::string& item = c.words[1];
    // RunPrint has no branch of its own for strip-window; it is what remains after the others. An
    // item added here without a branch there would print the strip window's state.
    if (item == "label" || item == "dock" || item == "strip-window" || item == "strip-tooltip" ||
        item == "clipboard" || item == "memory" || item == "badge" || item == "tooltip" || item == "health")
        return true;
    c.Fail("print: unknown item: " + item);
    return false;
}

bool ParseSnapshot(CommandCall& c, CommandArgs* args) {
    if (!c.NeedArgs(2)) return false;
    const std::string& kind = c.words[1];
    // From the raw line, so "snapshot icon my icon.png" keeps the blank in the file name.
    args->text = RestOfLine(c.line, kind);
    if (kind == "menu" || kind == "strip" || kind == "overlay" || kind == "dock" || kind == "icon") return true;
    c.Fail("snapshot: expected icon, overlay or strip");
    return false;
}

bool ParseDrag(CommandCall& c, CommandArgs* args) {
    if (c.NeedArgs(2) && ParseInt(c.words[1], &args->x) && ParseInt(c.words[2], &args->y)) return true;
    c.Fail("drag: expected DX DY");
    return false;
}

bool ParseStripKey(CommandCall& c, CommandArgs* args) {
    args->text = RestOfLine(c.line, "strip-key");
    if (args->text.empty()) {
        c.Fail("strip-key: expected keys");
        return false;
    }
    // Checked before the handler runs, so a mistyped sequence fails without any key being pressed.
    if (IsKeysText(Utf8ToUtf16(args->text))) return true;
    c.Fail("strip-key: not a key sequence: " + args->text);
    return false;
}

// The bound also means the handler's cast to int loses nothing. Negative numbers down to -1000 are
// valid.
bool ParseWheelStrip(CommandCall& c, CommandArgs* args) {
    // A person turns a wheel by some notches, not by thousands.
    if (c.words.size() == 2 && ParseInt(c.words[1], &args->x) && std::llabs(args->x) <= 1000) return true;
    c.Fail("wheel-strip: expected a number of wheel steps (negative: down)");
    return false;
}

bool ParseDragDock(CommandCall& c, CommandArgs* args) {
    // Beyond any desktop's size, and far from overflowing a coordinate.
    constexpr long long kFar = 1000000;
    if (c.words.size() == 3 && ParseInt(c.words[1], &args->x) && ParseInt(c.words[2], &args->y) &&
        std::llabs(args->x) <= kFar && std::llabs(args->y) <= kFar)
        return true;
    c.Fail("drag-dock: expected DX DY");
    return false;
}

bool ParseDockMenu(CommandCall& c, CommandArgs*) {
    // Admits exactly "0" and "1", which is why the handler can treat everything other than "1" as
    // off.
    if (c.words.size() == 3 && c.words[1] == "stay-on-top" && (c.words[2] == "0" || c.words[2] == "1")) return true;
    c.Fail("dockmenu: expected stay-on-top 0|1");
    return false;
}

// --- handlers ---

// A mouse entry point, at the middle of a 128-pixel icon.
BOOL CallMouse(CommandCall& c, PFN_OnMouse fn) {
    POINT pt{64, 64};
    SIZE size{128, 128};
    // An entry point the docklet does not export counts as FALSE, the same as one that did not
    // handle the click.
    return fn ? fn(c.icon->instance, &pt, &size) : FALSE;
}

bool PrintMouse(CommandCall& c, PFN_OnMouse fn) {
    c.dock.Print(c.Name() + ": " + BoolText(CallMouse(c, fn)));
    return true;
}

bool RunInfo(CommandCall& c, const CommandArgs&) {
    // Everything starts zeroed, so a docklet without OnGetInformation still yields four printed
    // lines, with empty texts and version 0.
    char name[DOCK_INFO_BUFFER] = {}, author[DOCK_INFO_BUFFER] = {}, notes[DOCK_NOTES_BUFFER] = {};
    int version = 0;
    if (auto info = c.dock.Library().OnGetInformation) info(name, author, &version, notes);
    c.dock.Print(std::string("name: ") + name);
    c.dock.Print(std::string("author: ") + author);
    c.dock.Print("version: " + std::to_string(version));
    c.dock.Print(std::string("notes: ") + notes);
    return true;
}

bool RunExport(CommandCall& c, const CommandArgs& args) {
    char path[261] = {};
    const PFN_OnExportFiles fn = c.dock.Library().OnExportFiles;
    // The path is printed only on TRUE, since on FALSE the docklet need not have filled it.
    BOOL more = fn ? fn(c.icon->instance, path, static_cast<int>(args.x)) : FALSE;
    c.dock.Print("export " + c.words[1] + ": " + (more ? std::string("TRUE ") + path : std::string("FALSE")));
    return true;
}

bool RunClick(CommandCall& c, const CommandArgs&) { return PrintMouse(c, c.dock.Library().OnLeftButtonClick); }
bool RunDoubleClick(CommandCall& c, const CommandArgs&) { return PrintMouse(c, c.dock.Library().OnDoubleClick); }
bool RunHold(CommandCall& c, const CommandArgs&) { return PrintMouse(c, c.dock.Library().OnLeftButtonHeld); }

bool RunRightClick(CommandCall& c, const CommandArgs&) {
    // Queued before the call because the menu opens and takes its answer inside it.
    gMenuAnswers.push_back(c.words[1]);
    BOOL result = CallMouse(c, c.dock.Library().OnRightButtonClick);
    // An answer the docklet's menu did not take must not answer a later one.
    gMenuAnswers.clear();
    c.dock.Print(std::string("rightclick: ") + BoolText(result));
    return true;
}

bool RunConfigure(CommandCall& c, const CommandArgs&) {
    // A dialog opened here runs inside the call, so its dlg lines and answers must already be
    // queued, and "done" is printed after it returns.
    if (auto fn = c.dock.Library().OnConfigure) fn(c.icon->instance);
    c.dock.Print("configure: done");
    return true;
}

bool RunAbout(CommandCall& c, const CommandArgs&) {
    if (auto fn = c.dock.Library().OnAbout) fn(c.icon->instance);
    c.dock.Print("about: done");
    return true;
}

bool RunTimer(CommandCall& c, const CommandArgs& args) {
    // Sent, not posted: the docklet has finished handling the tick before the line is printed. No
    // real timer with this identifier has to be running.
    SendMessageW(c.icon->hwnd, WM_TIMER, static_cast<WPARAM>(args.x), 0);
    c.dock.Print("timer: " + c.words[1]);
    return true;
}

bool RunSave(CommandCall& c, const CommandArgs& args) {
    c.dock.Save(c.icon, args.text, args.group);
    c.dock.Print("save: " + args.text + " " + args.group);
    return true;
}

bool RunWaitIdle(CommandCall& c, const CommandArgs& args) {
    // Owner, seconds and runner are copied out because the call and its arguments are locals of
    // RunScriptCommand and are gone when the timer fires.
    const void* owner = c.icon->instance;
    const double seconds = args.seconds;
    // The steady clock keeps the deadline unaffected by changes to the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    const RunnerControl runner = c.runner;
    runner.BeginWait();
    // Held by a shared pointer that the closure also captures, so that the function can schedule
    // itself again after this handler has returned.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [runner, owner, deadline, seconds, poll] {
        // Idleness is tested before the deadline, so threads that end just as the time runs out
        // still count as idle.
        if (!AnyThreadRunning(owner)) {
            Dock::Get().Print("wait-idle: idle");
        } else if (std::chrono::steady_clock::now() >= deadline) {
            runner.Fail("wait-idle: threads still running after " + std::to_string(seconds) + " s");
        } else {
            // Looks again in 10 ms, leaving the event loop free meanwhile. The timer gets a copy
            // of the function, so the closure that runs is not the one stored in *poll.
            QTimer::singleShot(10, *poll);
            return;
        }
        runner.EndWait();
        auto keep = poll;  // the closure holds itself; let it go
        *poll = nullptr;
        // Resumes the script from a fresh turn of the event loop, once this closure has returned,
        // so later commands do not run inside it.
        QTimer::singleShot(0, [runner] { runner.RunReady(); });
    };
    // Even the first look goes through the event loop, so the runner sees the false below before
    // anything can resume it.
    QTimer::singleShot(0, *poll);
    return false;
}

bool RunSleep(CommandCall& c, const CommandArgs& args) {
    const long long ms = args.x;
    const RunnerControl runner = c.runner;
    // Must come before the return, so that the lines after this one are held until the timer
    // fires.
    runner.BeginWait();
    QTimer::singleShot(static_cast<int>(ms), [runner, ms] {
        Dock::Get().Print("sleep: " + std::to_string(ms));
        // The wait has to be lifted before RunReady, or the runner would still find itself
        // waiting.
        runner.EndWait();
        runner.RunReady();
    });
    return false;
}

bool RunAnswer(CommandCall& c, const CommandArgs&) {
    gAnswers.push_back(c.words[1]);
    c.dock.Print("answer: " + c.words[1]);
    return true;
}

bool RunFileDialog(CommandCall& c, const CommandArgs& args) {
    // "cancel" goes into the same queue as a path; telling them apart is left to whoever takes the
    // answer.
    gFileAnswers.push_back(args.text);
    c.dock.Print("file-dialog: " + args.text);
    return true;
}

bool RunColorDialog(CommandCall& c, const CommandArgs&) {
    gColorAnswers.push_back(c.words[1]);
    c.dock.Print("color-dialog: " + c.words[1]);
    return true;
}

bool RunDialog(CommandCall& c, const CommandArgs& args) {
    // The action is queued as already parsed, so the modal that takes it need not check the syntax
    // again.
    gDialogActions.push_back(args.action);
    c.dock.Print("dlg: " + args.action.line);
    return true;
}

bool RunPrint(CommandCall& c, const CommandArgs&) {
    Dock& dock = c.dock;
    const std::string& item = c.words[1];
    if (item == "label") {
        dock.Print("label: " + c.icon->label);
    } else if (item == "badge") {
        // The docklet marks its window while its icon shows the new-strip badge.
        dock.Print(std::string("badge: ") + (GetPropW(c.icon->hwnd, u"ZandelleNewStrip") != nullptr ? "1" : "0"));
    } else if (item == "tooltip") {
        // What a person resting the pointer on the icon is shown.
        const QString tip = c.icon->widget != nullptr ? c.icon->widget->toolTip() : QString();
        // An icon without a widget prints an empty tooltip instead of failing.
        dock.Print("tooltip: " + OneLine(tip.toStdU16String()));
    } else if (item == "health") {
        // The docklet publishes one line per profile on its window; a
        // line break after the last line starts no line of its own.
        const std::u16string health = GetPropTextW(c.icon->hwnd, u"ZandelleHealth");
        // With "a\nb\n" the loop prints a and b, then start is 4, the size, and it ends. An empty
        // property prints nothing, but an empty line between two others is printed.
        std::size_t start = 0;
        while (start < health.size()) {
            std::size_t end = health.find(u'\n', start);
            if (end == std::u16string::npos) end = health.size();
            dock.Print("health: " + OneLine(std::u16string_view(health).substr(start, end - start)));
            start = end + 1;
        }
    } else if (item == "dock") {
        const DockWindow* window = dock.Window();
        const QPoint at = window->Place();
        dock.Print("dock: x=" + std::to_string(at.x()) + " y=" + std::to_string(at.y()) +
                   " w=" + std::to_string(window->width()) + " h=" + std::to_string(window->height()) +
                   " stay-on-top=" + (window->StayOnTop() ? "1" : "0"));
    } else if (item == "strip-tooltip") {
        HWND strip = StripWindowOf(c.icon);
        if (strip == nullptr) {
            // A missing strip window is a failure here, while "print strip-window" reports it as
            // the ordinary result "none". Failing still returns true, since false is reserved for
            // making the runner wait.
            c.Fail("print strip-tooltip: no strip window");
            return true;
        }
        dock.Print("strip-tooltip: " + OneLine(ToolTipOf(strip).toStdU16String()));
    } else if (item == "clipboard") {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The image is tested first, so a clipboard offering both an image and text is reported as
        // an image.
        if (data != nullptr && data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            dock.Print("clipboard: image " + std::to_string(image.width()) + "x" + std::to_string(image.height()));
        } else if (data != nullptr && data->hasText()) {
            dock.Print("clipboard: text " + OneLine(data->text().toStdU16String()));
        } else {
            dock.Print("clipboard: empty");
        }
    } else if (item == "memory") {
        // The resident set, as the kernel counts it for this process.
        std::string rss;
        if (FILE* status = std::fopen("/proc/self/status", "r")) {
            char line[256];
            unsigned long kb = 0;
            // The figure is in kilobytes. rss stays empty if the file cannot be opened or has no
            // such line, which is what the check below tells from a real value.
            while (std::fgets(line, sizeof line, status) != nullptr)
                if (std::sscanf(line, "VmRSS: %lu", &kb) == 1) rss = std::to_string(kb);
            std::fclose(status);
        }
        if (rss.empty()) c.Fail("print memory: the resident set is not known (no /proc/self/status)");
        else dock.Print("memory: rss=" + rss);
    } else {
        HWND strip = StripWindowOf(c.icon);
        if (strip == nullptr) {
            dock.Print("strip-window: none");
            return true;
        }
        RECT rc{};
        GetWindowRect(strip, &rc);
        int opacity = 0;
        // No picture is asked for; the call serves only to read the opacity.
        LayeredWindowPicture(strip, nullptr, &opacity);
        dock.Print("strip-window: visible=" + std::to_string(IsWindowVisible(strip) ? 1 : 0) +
                   " x=" + std::to_string(rc.left) + " y=" + std::to_string(rc.top) +
                   " w=" + std::to_string(rc.right - rc.left) + " h=" + std::to_string(rc.bottom - rc.top) +
                   " opacity=" + std::to_string(opacity));
    }
    return true;
}

bool RunSnapshot(CommandCall& c, const CommandArgs& args) {
    const std::string& kind = c.words[1];
    const std::string& file = args.text;
    DockletIcon* icon = c.icon;
    QImage picture;
    // This must precede the line that opens the menu. The printed line means the request is set,
    // not that the file exists yet.
    if (kind == "menu") {
        // Drawn by the layer when the next menu comes, before it is answered.
        SetPopupMenuSnapshot(file);
        c.dock.Print("snapshot: menu " + file);
        return true;
    }
    if (kind == "strip") {
        HWND strip = StripWindowOf(icon);
        if (strip == nullptr || !LayeredWindowPicture(strip, &picture, nullptr)) {
            c.Fail("snapshot: no strip window");
            return true;
        }
    } else if (kind == "overlay") {
        // May be a null image when the docklet has set no overlay; the shared check before saving
        // turns that into a failure.
        picture = icon->overlay;
    } else if (kind == "dock") {
        // The window as it is shown: panel, icons, overlays and labels,
        // transparent around the panel.
        picture = c.dock.Window()->grab().toImage();
    } else {
        picture = QImage(256, 256, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before anything is blended onto
        // it.
        picture.fill(Qt::transparent);
        // Scoped to this branch, so painting has ended before the picture is saved below.
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image goes first and the overlay on top, each stretched to the full square. With
        // neither set, a fully transparent picture is saved.
        if (!icon->image.isNull()) p.drawImage(QRect(0, 0, 256, 256), icon->image);
        if (!icon->overlay.isNull()) p.drawImage(QRect(0, 0, 256, 256), icon->overlay);
    }
    // The format is PNG whatever the file name's extension.
    if (picture.isNull() || !picture.save(QString::fromStdString(file), "PNG")) {
        c.Fail("snapshot: cannot write " + file);
        return true;
    }
    c.dock.Print("snapshot: " + kind + " " + file);
    return true;
}

// drag, and press-strip (a drag by nothing).
bool RunDragStrip(CommandCall& c, const CommandArgs& args) {
    HWND strip = StripWindowOf(c.icon);
    if (strip == nullptr) {
        c.Fail(c.Name() + ": no strip window");
        return true;
    }
    const bool move = c.Name() == "drag";
    // As a person's press, move and release on the window: client
    // coordinates, the move relative to where the press was.
    auto at = [](long long x, long long y) {
        // Packs x into the low and y into the high 16 bits, as mouse messages expect. The mask
        // keeps negative values readable as signed words: a drag by -15 gives x = 10 - 15 = -5,
        // packed as 0xFFFB.
        return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) | static_cast<DWORD>(x & 0xFFFF));
    };
    // The 1 is the left button's held flag, which the release leaves out. Each message is handled
    // before the next is sent, so the window sees press, move and release in order.
    SendMessageW(strip, WM_LBUTTONDOWN, 1, at(10, 10));
    if (move) SendMessageW(strip, WM_MOUSEMOVE, 1, at(10 + args.x, 10 + args.y));
    SendMessageW(strip, WM_LBUTTONUP, 0, at(10 + args.x, 10 + args.y));
    RECT rc{};
    // Read after the release, so the output is where the window ended up, not where the drag asked
    // it to go.
    GetWindowRect(strip, &rc);
    c.dock.Print(c.Name() + ": x=" + std::to_string(rc.left) + " y=" + std::to_string(rc.top));
    return true;
}

// The strip window as a person uses it: its keys, its wheel, its menu. A
// key or a menu command may close the window after its own handling (the
// docklet posts itself WM_CLOSE): that is done before the next line.
bool RunStripKey(CommandCall& c, const CommandArgs& args) {
    HWND strip = StripWindowOf(c.icon);
    if (strip == nullptr) {
        c.Fail("strip-key: no strip window");
        return true;
    }
    // Printed first: a key may open a modal (Ctrl+S), whose lines follow.
    c.dock.Print("strip-key: " + args.text);
    const UserAction pressed = UserPressWindowKeys(strip, Utf8ToUtf16(args.text));
    if (pressed != UserAction::Done) c.Fail("strip-key " + args.text + ": " + UserActionText(pressed));
    // The strip window may be gone after this, so the handle must not be used again in this
    // function.
    ServePendingCalls();
    return true;
}

bool RunWheelStrip(CommandCall& c, const CommandArgs& args) {
    HWND strip = StripWindowOf(c.icon);
    if (strip == nullptr) {
        c.Fail("wheel-strip: no strip window");
        return true;
    }
    const UserAction turned = UserTurnWheel(strip, static_cast<int>(args.x));
    if (turned != UserAction::Done) c.Fail("wheel-strip " + c.words[1] + ": " + UserActionText(turned));
    c.dock.Print("wheel-strip: " + c.words[1]);
    return true;
}

bool RunRightClickStrip(CommandCall& c, const CommandArgs&) {
    HWND strip = StripWindowOf(c.icon);
    // Comparing the counter tells whether a menu really appeared. The printed TRUE or FALSE is
    // about that, unlike rightclick, which prints the docklet's return value.
    const int before = gMenusShown;
    // Without a strip window nothing is queued and the command prints FALSE, where the other strip
    // commands fail.
    if (strip != nullptr) {
        gMenuAnswers.push_back(c.words[1]);
        // Where a person would press: just inside the window's corner.
        UserRightClick(strip, 10, 10);
        // An answer the menu did not take must not answer a later one.
        gMenuAnswers.clear();
        ServePendingCalls();
    }
    c.dock.Print(std::string("rightclick-strip: ") + BoolText(gMenusShown != before));
    return true;
}

bool RunDragDock(CommandCall& c, const CommandArgs& args) {
    c.dock.DragBy(static_cast<int>(args.x), static_cast<int>(args.y));
    // Asked of the window after the move, so the printed position is the one it took.
    const QPoint at = c.dock.Window()->Place();
    c.dock.Print("drag-dock: x=" + std::to_string(at.x()) + " y=" + std::to_string(at.y()));
    return true;
}

// What the dock menu's entry does; the menu itself is not shown under a
// script.
bool RunDockMenu(CommandCall& c, const CommandArgs&) {
    c.dock.Window()->SetStayOnTop(c.words[2] == "1");
    c.dock.Print("dockmenu: stay-on-top " + c.words[2]);
    return true;
}

bool RunQuit(CommandCall& c, const CommandArgs&) {
    c.dock.Print("quit: saved");
    // Finish comes after the output line because it ends the script; returning false keeps the
    // runner from going on to another line.
    c.runner.Finish(true);
    return false;
}

bool RunQuitNoSave(CommandCall& c, const CommandArgs&) {
    c.dock.Print("quit-nosave: done");
    c.runner.Finish(false);
    return false;
}

// The commands of the top-level README's "Automation" table.
constexpr ScriptCommand kCommands[] = {
    {"info", NoArguments, RunInfo},
    {"export", ParseExport, RunExport},
    {"click", NoArguments, RunClick},
    {"dblclick", NoArguments, RunDoubleClick},
    {"hold", NoArguments, RunHold},
    {"rightclick", ParseMenuAnswer, RunRightClick},
    {"configure", NoArguments, RunConfigure},
    {"about", NoArguments, RunAbout},
    {"timer", ParseTimer, RunTimer},
    {"save", ParseSave, RunSave},
    {"wait-idle", ParseWaitIdle, RunWaitIdle},
    {"sleep", ParseSleep, RunSleep},
    {"answer", ParseAnswer, RunAnswer},
    {"file-dialog", ParseFileDialog, RunFileDialog},
    {"color-dialog", ParseColorDialog, RunColorDialog},
    {"dlg", ParseDialog, RunDialog},
    {"print", ParsePrint, RunPrint},
    {"snapshot", ParseSnapshot, RunSnapshot},
    {"drag", ParseDrag, RunDragStrip},
    {"press-strip", NoArguments, RunDragStrip},
    {"strip-key", ParseStripKey, RunStripKey},
    {"wheel-strip", ParseWheelStrip, RunWheelStrip},
    {"rightclick-strip", ParseMenuAnswer, RunRightClickStrip},
    {"drag-dock", ParseDragDock, RunDragDock},
    {"dockmenu", ParseDockMenu, RunDockMenu},
    {"quit", NoArguments, RunQuit},
    {"quit-nosave", NoArguments, RunQuitNoSave},
};

// Exact, case-sensitive comparison. The pointer leads into the static table, so it stays valid for
// any caller.
const ScriptCommand* FindCommand(const std::string& name) {
    for (const ScriptCommand& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

}  // namespace

bool RunScriptCommand(RunnerControl runner, DockletIcon* icon, std::string line, std::vector<std::string> words) {
    // words must not be empty; blank lines have to be dropped before this call.
    const ScriptCommand* command = FindCommand(words[0]);
    if (command == nullptr) {
        runner.Fail("unknown command: " + words[0]);
        return true;
    }
    // line and words are moved into the call and must not be used afterwards. The call lives only
    // until this function returns, so a handler that goes on later has to copy what it needs.
    CommandCall call{runner, Dock::Get(), icon, std::move(line), std::move(words)};
    CommandArgs args;
    // A refused line returns true: its failure is already reported and there is nothing to wait
    // for.
    if (!command->parse(call, &args)) return true;
    return command->run(call, args);
}
