// The dock's automation: a script of commands, one a line, run in order on
// the UI thread while the event loop keeps running (so timers fire and the
// docklet's threads are served). Every modal the docklet raises meanwhile is
// printed and answered from the script's queued answers, and every dialog or
// sheet driven by its queued "dlg" actions, instead of waiting for a person.
#pragma once

#include <deque>
#include <string>

class QTimer;

class ScriptRunner {
public:
    // source: a file name, or "-" for standard input.
    explicit ScriptRunner(std::string source);
    ~ScriptRunner();
    // Answers every modal from the script from now on: called before the
    // docklets are created, whose start may raise a message box already.
    void InstallResponders();
    // Starts reading and running; the program quits when the script ends.
    void Start();
    bool Failed() const { return failed_; }

private:
    // The commands' way to fail, make the runner wait and end the script
    // (script.cpp).
    friend struct RunnerControl;

    void Enqueue(std::string line);
    void EndOfInput();
    void RunReady();
    // Runs one line: its command from the table of commands, after their
    // parser has read the arguments; returns false when the runner must wait
    // before the next (sleep, wait-idle, quit).
    bool Execute(const std::string& line);
    void Fail(const std::string& message);
    void Finish(bool save);

    std::string source_;
    std::deque<std::string> lines_;
    bool eof_ = false;
    bool waiting_ = false;
    bool failed_ = false;
    bool finished_ = false;
    bool running_ = false;  // inside RunReady's loop
    QTimer* waitTimer_ = nullptr;
};
