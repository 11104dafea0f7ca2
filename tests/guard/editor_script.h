// Runs the editor's own start (RunEditor, what main() calls) inside the test
// and plays a user on it: a timer, started as soon as the application object
// exists, works through the script's steps in order and finally leaves
// through the exit dialog, so the run ends on its own like a user's session.
//
// A step has an action, run once when the step starts, and a condition,
// polled every 10 ms until it holds. Actions that may open a modal window
// use Later(), so the timer itself never waits. When the whole script takes
// longer than its limit, or the editor reports an exception, the run is
// ended and Failure() tells why.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace guard {

class EditorScript {
public:
    explicit EditorScript(int limitMs) : limitMs_(limitMs) {}
    ~EditorScript();
    EditorScript(const EditorScript&) = delete;
    EditorScript& operator=(const EditorScript&) = delete;

    EditorScript& Then(std::string name, std::function<void()> action, std::function<bool()> done);
    EditorScript& WaitFor(std::string name, std::function<bool()> done)
    {
        return Then(std::move(name), {}, std::move(done));
    }

    // Runs the editor to its end. Before its last window goes, `beforeExit`
    // runs (to read what the windows show).
    void Run(std::function<void()> beforeExit = {});

    // Empty when every step held in time and the editor quit through its
    // exit dialog.
    const std::string& Failure() const { return failure_; }

    // Ends the run with this message (the first one counts).
    void Fail(const std::string& why);

    // Called from the first event of the running script's application
    // object: starts the timer.
    void Attach();

private:
    struct Step {
        std::string name;
        std::function<void()> action;
        std::function<bool()> done;
    };
    void Tick();

    int limitMs_;
    std::vector<Step> steps_;
    std::size_t current_ = 0;
    bool started_ = false; // the current step's action has run
    bool ended_ = false;
    bool exitClicked_ = false;
    std::function<void()> beforeExit_;
    std::string failure_;
};

// Runs `action` from the event loop, once the current event is done; an
// exception it throws ends the running script.
void Later(std::function<void()> action);

// Replaces a field's text as a user does: select all, delete, one key press
// for each character.
void TypeInto(QWidget* field, const QString& text);
// A left click in the middle of a control.
void ClickOn(QWidget* control);

} // namespace guard
