/*
 * Drives the editor's real start from a test and plays a user on it. Run appends the exit-dialog
 * steps, registers a pre-routine so that creating the application queues Attach, and then blocks
 * in RunEditor until the event loops end. Attach starts a 10 ms timer whose Tick runs each step's
 * action once and polls its condition until it holds. Tick fails the run once the shared clock
 * passes the limit. Fail keeps the first reason and exits every loop. gActive links the free
 * helpers to the running script.
 */
#include "editor_script.h"

#include "application.h"
#include "bitmap_button.h"
#include "exit_dialog.h"
#include "forms.h"
#include "main_window.h"
#include "startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <exception>

namespace guard {

namespace {

// Set only while Run is inside RunEditor; the pre-routine and failures from Later actions reach
// the script through it.
EditorScript* gActive = nullptr;
// Started in Attach, so the limit covers the whole script from the timer's start, not each step.
QElapsedTimer gClock;

// Runs inside the application object's constructor: the script's timer is
// set up from the first event the application handles.
void OnApplicationCreated()
{
    if (gActive == nullptr)
        return;
    // Deferred to the event loop so Attach sees the finished application object; gActive is
    // checked again because the run may have ended before the event arrives.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {
            if (gActive != nullptr)
                gActive->Attach();
        },
        Qt::QueuedConnection);
}

// Does nothing when no script is running, for example for a Later action that fires after Run
// returned.
void FailActive(const std::string& why)
{
    if (gActive != nullptr)
        gActive->Fail(why);
}

} // namespace

EditorScript::~EditorScript()
{
    if (gActive == this)
        gActive = nullptr;
}

EditorScript& EditorScript::Then(std::string name, std::function<void()> action, std::function<bool()> done)
{
    steps_.push_back({std::move(name), std::move(action), std::move(done)});
    return *this;
}

void EditorScript::Fail(const std::string& why)
{
    // A later failure caused by the shutdown itself does not overwrite the first reason.
    if (failure_.empty())
        failure_ = why;
    // Stops Tick from starting further steps while the loops unwind.
    ended_ = true;
    // Ends every event loop, the modal windows' too.
    QCoreApplication::exit(1);
}

void EditorScript::Attach()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    // The lambda captures this, so the script must outlive the timer.
    QObject::connect(timer, &QTimer::timeout, timer, [this] {
        try {
            Tick();
        } catch (const std::exception& e) {
            Fail(std::string("the script threw: ") + e.what());
        } catch (...) {
            Fail("the script threw");
        }
    });
    timer->start();
    gClock.start();
    // The exception dialog would wait for a click: an exception fails the
    // run instead.
    if (LApplication* app = LApplication::Instance())
        app->SetExceptionPresenter([this](const QString&, const QString& message) {
            Fail("the editor reported an exception: " + message.toStdString());
        });
}

void EditorScript::Tick()
{
    if (ended_ || current_ >= steps_.size())
        return;
    Step& step = steps_[current_];
    // With a limit of 45000, a step still unmet at 45001 ms fails with its own name in the
    // message.
    if (gClock.elapsed() > limitMs_) {
        Fail("\"" + step.name + "\" did not happen within " + std::to_string(limitMs_) + " ms");
        return;
    }
    // The action runs only on the first tick on which its step is current; from then on, only the
    // condition is polled.
    if (!started_) {
        started_ = true;
        if (step.action)
            step.action();
        // An action that called Fail stops here, so its condition is not polled.
        if (ended_)
            return;
    }
    // A step with an empty condition never completes, so the script waits there until the time
    // limit fails it.
    if (step.done && step.done()) {
        ++current_;
        started_ = false;
    }
}

void EditorScript::Run(std::function<void()> beforeExit)
{
    // The two exit steps go after every step added so far, so all steps must be added before Run.
    beforeExit_ = std::move(beforeExit);
    // The user leaves through the exit dialog, as from the File menu.
    Then(
        "the exit dialog opens", [] { Later([] { fmMain->ExitClick(); }); },
        [] { return fmExit != nullptr && fmExit->isVisible(); });
    // The condition is always false: this step ends with the editor itself, and exitClicked_ tells
    // Run that the end was intended.
    Then(
        "OK in the exit dialog ends the editor",
        [this] {
            if (beforeExit_)
                beforeExit_();
            exitClicked_ = true;
            ClickOn(fmExit->btnOK);
        },
        [] { return false; });

    // Static, so the pre-routine is added once per process, however many scripts run.
    static const bool registered = [] {
        qAddPreRoutine(&OnApplicationCreated);
        return true;
    }();
    (void)registered;
    gActive = this;
    char name[] = "qk715-editor";
    char* argv[] = {name, nullptr};
    RunEditor(1, argv);
    gActive = nullptr;
    // The editor quit before the OK click with no failure recorded, so the pending step is named.
    if (failure_.empty() && !exitClicked_)
        failure_ = "the editor ended before \"" + (current_ < steps_.size() ? steps_[current_].name : "") + "\"";
}

void Later(std::function<void()> action)
{
    // A zero timer runs the action after the current event, so a modal window it opens runs its
    // own loop without holding up Tick.
    QTimer::singleShot(0, QCoreApplication::instance(), [action = std::move(action)] {
        try {
            action();
        } catch (const std::exception& e) {
            FailActive(std::string("a scripted action threw: ") + e.what());
        } catch (...) {
            FailActive("a scripted action threw");
        }
    });
}

void TypeInto(QWidget* field, const QString& text)
{
    // Only a line edit gets all its text selected first; any other widget receives just the Delete
    // key.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (QChar c : text) {
        // Key_unknown with text makes the widget insert the event's character, so characters
        // without a key of their own can be typed too.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &release);
    }
}

void ClickOn(QWidget* control)
{
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

} // namespace guard
