// The script runner: reading the lines, running them in order, and
// answering the modals from what the commands queued.
#include "host/script.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/dock.h"
#include "host/script_internal.h"
#include "platform/automation.h"
#include "platform/common_dialogs.h"
#include "platform/dialog_automation.h"
#include "platform/dialogs.h"
#include "platform/qt_bridge.h"
#include "platform/menus.h"
#include "platform/message_box.h"
#include "platform/notifications.h"
#include "platform/text.h"
#include "platform/windows.h"

using namespace platform;

// Counted once for each popup menu shown, before its answer is looked up, so a menu dismissed for
// want of an answer counts too.
int gMenusShown = 0;

// Keeps every printed record on a single output line: carriage returns are dropped and a line feed
// becomes the two characters \n, so a text of "a", CR, LF, "b" prints as a\nb.
std::string OneLine(std::u16string_view text) {
    std::string s = Utf16ToUtf8(text);
    std::string out;
    for (char c : s) {
        if (c == '\r') continue;
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

namespace {

// A COLORREF (0x00BBGGRR) as RRGGBB, the way people write colours.
std::string ColorText(COLORREF c) {
    // Six hex digits and the terminating null take seven of the eight bytes. The lowest byte is
    // red and goes first: 0x00112233 gives 332211.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
    return text;
}

// The words of a line, between runs of white space.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = s.find_first_not_of(" \t\n\v\f\r", at);
        if (at == std::string::npos) break;
        const std::size_t end = s.find_first_of(" \t\n\v\f\r", at);
        // When the last word runs to the end of the line, end is npos; substr cuts the oversized
        // count to what is left, and the check below then ends the loop.
        words.push_back(s.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return words;
}

// Prints one header line, then a line for each control of ActionTarget(dialog). ApplyDialogAction
// looks ids up in that same target, so the ids listed here are the ones later actions can name.
void PrintControls(HWND dialog) {
    Dock& dock = Dock::Get();
    if (IsPropertySheet(dialog))
        dock.Print("sheet: " + OneLine(DialogCaption(dialog)) + " | page: " + OneLine(CurrentTabText(dialog)));
    else
        dock.Print("dialog: " + OneLine(DialogCaption(dialog)));
    auto flag = [](bool on) { return on ? "1" : "0"; };
    for (const ControlState& c : DescribeControls(ActionTarget(dialog)))
        dock.Print("ctrl " + std::to_string(c.id) + " " + c.kind + " enabled=" + flag(c.enabled) +
                   " checked=" + flag(c.checked) + " visible=" + flag(c.visible) + " text=" + OneLine(c.text));
}

// One action on the modal, as a person would do it; the result says why a
// person could not.
UserAction ApplyDialogAction(HWND dialog, const DialogAction& a) {
    // Verbs that concern the whole window come first and return before any control is looked up;
    // the verbs after the GetDlgItem call need a.id to name a control.
    const std::string& v = a.verb;
    if (v == "print") {
        PrintControls(dialog);
        return UserAction::Done;
    }
    if (v == "where") {
        // The frame on the screen, as a person sees the window.
        RECT rc{};
        GetWindowRect(dialog, &rc);
        Dock::Get().Print("dlg where: x=" + std::to_string(rc.left) + " y=" + std::to_string(rc.top) +
                          " w=" + std::to_string(rc.right - rc.left) + " h=" + std::to_string(rc.bottom - rc.top));
        return UserAction::Done;
    }
    if (v == "tab")
        return a.byNumber ? UserSelectTab(dialog, a.number) : UserSelectTabText(dialog, Utf8ToUtf16(a.text));
    if (v == "ok") return UserPressOk(dialog);
    if (v == "cancel") return UserPressCancel(dialog);
    if (v == "escape") return UserPressEscape(dialog);
    if (v == "close") return UserPressCloseBox(dialog);
    if (v == "key") {
        // Printed first: a key may open another modal, whose lines follow.
        Dock::Get().Print("dlg key: " + a.text);
        return UserPressKeys(dialog, Utf8ToUtf16(a.text));
    }
    if (v == "focus") {
        int id = 0;
        std::string kind;
        if (FocusedControl(dialog, &id, &kind)) Dock::Get().Print("focus: " + std::to_string(id) + " " + kind);
        else Dock::Get().Print("focus: none");
        return UserAction::Done;
    }
    // The page is looked up for each action: a tab action before it may
    // have changed it.
    HWND control = GetDlgItem(ActionTarget(dialog), a.id);
    // This check stands before all the control verbs, so a wrong id is reported as such even when
    // the verb is unknown too.
    if (control == nullptr) return UserAction::NoSuchControl;
    if (v == "items") {
        std::vector<std::u16string> entries;
        const UserAction listed = ControlEntries(control, &entries);
        if (listed != UserAction::Done) return listed;
        // Entries are numbered from 0 and the total follows them, so an empty list still prints
        // "items: 0".
        for (std::size_t i = 0; i < entries.size(); ++i)
            Dock::Get().Print("item: " + std::to_string(i) + " " + OneLine(entries[i]));
        Dock::Get().Print("items: " + std::to_string(entries.size()));
        return UserAction::Done;
    }
    if (v == "text") return UserType(control, Utf8ToUtf16(a.text));
    if (v == "check") return UserSetCheck(control, a.number != 0);
    if (v == "click") return UserClick(control);
    if (v == "select")
        return a.byNumber ? UserSelect(control, a.number) : UserSelectText(control, Utf8ToUtf16(a.text));
    return UserAction::NotApplicable;
}

}  // namespace

ScriptRunner::ScriptRunner(std::string source) : source_(std::move(source)) {}

// The timer has no parent object, so the runner must delete it; before Start the pointer is null
// and the delete does nothing.
ScriptRunner::~ScriptRunner() { delete waitTimer_; }

// Each responder prints what was shown before it takes an answer from the front of its own queue,
// so the output tells of a modal even when no answer was waiting. The dialog responder holds this
// runner, which must therefore outlive the use of the responders.
void ScriptRunner::InstallResponders() {
    SetMessageBoxResponder([](std::u16string_view caption, std::u16string_view text, UINT type) {
        Dock::Get().Print("messagebox: " + OneLine(caption) + " | " + OneLine(text));
        // The default button stands unless a queued word fits. A word that fits no button is used
        // up all the same; the error goes into gAnswerError because this lambda has no runner to
        // call Fail on, and Finish turns it into exit code 1.
        int answer = MessageBoxDefaultButton(type);
        if (!gAnswers.empty()) {
            std::string word = gAnswers.front();
            gAnswers.pop_front();
            int id = AnswerId(word);
            int buttons[3];
            int count = MessageBoxButtons(type, buttons);
            bool fits = false;
            for (int i = 0; i < count; ++i) fits = fits || buttons[i] == id;
            if (fits) {
                answer = id;
            } else {
                Dock::Get().Print("error: answer " + word + " fits no button of this message box");
                gAnswerError = true;
            }
        }
        return answer;
    });
    // Nothing reaches the desktop: each notification is one line.
    SetDesktopNotificationSink([](const DESKTOP_NOTIFICATION& n) {
        Dock::Get().Print("notify: " + OneLine(n.summary) + " | " + OneLine(n.body));
    });
    SetFileDialogResponder([](const FileDialogRequest& request) -> std::optional<std::u16string> {
        Dock::Get().Print("filedialog: " + OneLine(request.title) + " | " + OneLine(request.initialPath));
        // An empty queue and the word "cancel" give the same empty result; anything else is passed
        // on as the path.
        if (gFileAnswers.empty()) return std::nullopt;
        std::string answer = gFileAnswers.front();
        gFileAnswers.pop_front();
        if (answer == "cancel") return std::nullopt;
        return Utf8ToUtf16(answer);
    });
    SetColorDialogResponder([](const ColorDialogRequest& request) -> std::optional<COLORREF> {
        std::string custom;
        for (COLORREF c : request.customColors) custom += (custom.empty() ? "" : " ") + ColorText(c);
        Dock::Get().Print("colordialog: " + (request.hasInitial ? ColorText(request.initial) : std::string("-")) +
                          " | " + custom);
        if (gColorAnswers.empty()) return std::nullopt;
        std::string answer = gColorAnswers.front();
        gColorAnswers.pop_front();
        if (answer == "cancel") return std::nullopt;
        // The queue must hold only "cancel" or hex digits: std::stoul throws on a word it cannot
        // convert.
        const unsigned long rgb = std::stoul(answer, nullptr, 16);
        // Swaps red and blue, the reverse of ColorText: 332211 becomes 0x110000 | 0x2200 | 0x33,
        // that is 0x00112233.
        return static_cast<COLORREF>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    });
    SetPopupMenuResponder([](const std::vector<PopupMenuEntry>& entries) -> UINT {
        ++gMenusShown;
        for (const PopupMenuEntry& e : entries) {
            std::string flags;
            // Joins the names that apply with commas, as in "checked,bitmap"; an entry with none
            // prints "-", so the flags column is never empty.
            auto add = [&](bool on, const char* name) {
                if (!on) return;
                if (!flags.empty()) flags += ",";
                flags += name;
            };
            add(e.flags & MF_CHECKED, "checked");
            add(e.flags & (MF_DISABLED | MF_GRAYED), "disabled");
            add(e.flags & MF_SEPARATOR, "separator");
            add(e.hasBitmap, "bitmap");
            Dock::Get().Print("menu: " + std::to_string(e.id) + " " + (flags.empty() ? "-" : flags) +
                              (e.text.empty() ? "" : " " + OneLine(e.text)));
        }
        // The result 0 means that nothing was chosen: it serves for an empty queue, for "dismiss"
        // and for a word that is no number.
        if (gMenuAnswers.empty()) return 0;
        std::string answer = gMenuAnswers.front();
        gMenuAnswers.pop_front();
        long long id = 0;
        if (answer == "dismiss" || !ParseInt(answer, &id)) return 0;
        return static_cast<UINT>(id);
    });
    // Runs inside the modal's loop: an action that opens another modal
    // comes back here nested, and that one takes the actions that follow.
    SetDialogResponder([this](HWND dialog) {
        // The dialog is checked before each action because the one before may have closed it;
        // actions still queued then stay for the next dialog.
        while (IsModalOpen(dialog) && !gDialogActions.empty()) {
            const DialogAction action = gDialogActions.front();
            // Removed before it is applied: a modal opened by this action runs this responder
            // nested, and must find the following action at the front, not this one again.
            gDialogActions.pop_front();
            if (action.verb == "snapshot") {
                if (SnapshotWindow(dialog, action.text)) Dock::Get().Print("dlg snapshot: " + action.text);
                else Fail("dlg " + action.line + ": cannot write " + action.text);
                continue;
            }
            const UserAction result = ApplyDialogAction(dialog, action);
            // A failed action does not end the loop; the actions after it are still tried.
            if (result != UserAction::Done) Fail("dlg " + action.line + ": " + UserActionText(result));
        }
        if (!IsModalOpen(dialog)) return;
        // An open dialog with no action left would wait for a person forever, so it counts as a
        // failure and is cancelled, and ended by force if it stays open after that.
        Fail("dialog \"" + OneLine(DialogCaption(dialog)) + "\" shown with no action left; cancelled");
        UserPressCancel(dialog);
        if (IsModalOpen(dialog)) ForceEndModal(dialog);
    });
}

void ScriptRunner::Start() {
    // Created before the reading thread starts, so the timer exists by the time the first line
    // runs.
    waitTimer_ = new QTimer;
    waitTimer_->setSingleShot(true);
    // Lines are read on a thread of their own, so a script fed slowly on
    // standard input never stalls the event loop.
    std::string source = source_;
    // The thread leaves the runner's state alone: it posts each line to the application object,
    // and Enqueue then runs on the UI thread in reading order. That is why lines_ and the flags
    // need no lock. The posted calls use this, so the runner must live as long as the event loop
    // delivers them.
    std::thread([this, source] {
        FILE* in = source == "-" ? stdin : std::fopen(source.c_str(), "r");
        if (in == nullptr) {
            // Posted rather than called, as the end of input leads to Finish, and
            // QCoreApplication::exit has no effect before the event loop runs. The queue is empty
            // here, so the program quits with code 1.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this, source] {
                Fail("cannot read script " + source);
                EndOfInput();
            }, Qt::QueuedConnection);
            return;
        }
        // Lines as std::getline gives them: without their line feed, the
        // last one also without.
        char* buffer = nullptr;
        // getline allocates the buffer and enlarges it as needed, reusing it for each line; hence
        // the copy into line and the single free after the loop.
        std::size_t capacity = 0;
        for (ssize_t n; (n = getline(&buffer, &capacity, in)) >= 0;) {
            std::string line(buffer, static_cast<std::size_t>(n));
            if (!line.empty() && line.back() == '\n') line.pop_back();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this, line] { Enqueue(line); },
                                      Qt::QueuedConnection);
        }
        std::free(buffer);
        if (in != stdin) std::fclose(in);
        // Posted last, so it arrives after every line that was read.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { EndOfInput(); }, Qt::QueuedConnection);
    }).detach();
}

void ScriptRunner::Enqueue(std::string line) {
    lines_.push_back(std::move(line));
    RunReady();
}

// Goes through RunReady because the queue may be empty already, and no later line would come to
// trigger the finish.
void ScriptRunner::EndOfInput() {
    eof_ = true;
    RunReady();
}

void ScriptRunner::RunReady() {
    // A modal's loop serves the lines still arriving; they wait for the
    // command that opened it, or they would run while it is still open.
    if (running_) return;
    running_ = true;
    // The flags are read again after each command, since a command may make the runner wait or end
    // the script.
    while (!waiting_ && !finished_ && !lines_.empty()) {
        std::string line = lines_.front();
        lines_.pop_front();
        if (!Execute(line)) {
            // Must be cleared on this way out too, or every later call would return at once and
            // the remaining lines would never run.
            running_ = false;
            return;
        }
    }
    running_ = false;
    // A script that ends without quitting quits as the dock does on a
    // normal exit, with the settings saved.
    if (!waiting_ && !finished_ && eof_ && lines_.empty()) Finish(true);
}

// Only records the failure: the script goes on with its next line, and the exit code shows it at
// the end.
void ScriptRunner::Fail(const std::string& message) {
    Dock::Get().Print("error: " + message);
    failed_ = true;
}

void ScriptRunner::Finish(bool save) {
    // Set before Stop, so that a RunReady call from here on neither runs a line nor finishes a
    // second time.
    finished_ = true;
    Dock::Get().Stop(save);
    // Read after Stop, so a wrong message box answer given while the docklets stop still counts.
    if (gAnswerError) failed_ = true;
    QCoreApplication::exit(failed_ ? 1 : 0);
}

// Returns true for blank lines, comments and bad lines alike, so a mistake in one line does not
// hold up the rest.
bool ScriptRunner::Execute(const std::string& rawLine) {
    std::string line = rawLine;
    // The reader strips only the line feed; this takes the carriage return off lines that end in
    // CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') return true;
    line = line.substr(first);

    Dock& dock = Dock::Get();
    // A line without a prefix goes to instance 1.
    int number = 1;
    if (line[0] == '[') {
        std::size_t close = line.find(']');
        long long n = 0;
        if (close == std::string::npos || !ParseInt(line.substr(1, close - 1), &n)) {
            Fail("bad instance prefix: " + line);
            return true;
        }
        number = static_cast<int>(n);
        // For "[2] word", close is 2, the number is 2 and " word" remains; Split drops the leading
        // space.
        line = line.substr(close + 1);
    }
    std::vector<std::string> words = Split(line);
    // A prefix with nothing after it is passed over before the instance is looked up, so it is no
    // error even when that instance does not exist.
    if (words.empty()) return true;
    DockletIcon* icon = dock.Icon(number);
    if (icon == nullptr || icon->instance == nullptr) {
        Fail("no docklet instance " + std::to_string(number));
        return true;
    }
    return RunScriptCommand(RunnerControl{this}, icon, std::move(line), std::move(words));
}
