// The application object: owns every window for the whole run, remembers
// which one is the main window, runs the message loop and shows the
// exception dialog.
//
// Exceptions never cross the event loop, and are caught as close to their
// handler as possible, because Qt's own dispatch code does not clean up
// behind an exception passing through it:
//   - every event handler of this layer's controls runs under LGuard;
//   - LForm::event catches what a window's own event overrides throw;
//   - notify() is the last line for everything else (slots of plain Qt
//     objects, posted events). A custom child widget that overrides Qt's
//     event handlers should run their bodies under LGuard itself.
// Each catch hands the exception to the exception dialog and the
// application goes on. A handler that runs because code called a setter (a
// track bar's position, an up-down's position, a radio button's check) is
// not guarded: its exception goes back to that code, whose own event
// handler then ends and reports it.
#pragma once

#include <QApplication>
#include <QSize>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class LForm;

// The base of the exceptions that this program raises on purpose; the
// exception dialog shows the message of every std::exception.
class LException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LApplication : public QApplication {
public:
    // Shows the exception dialog; the default one is a modal message box.
    using ExceptionPresenter = std::function<void(const QString& title, const QString& message)>;

    LApplication(int& argc, char** argv);
    ~LApplication() override;
    LApplication(const LApplication&) = delete;
    LApplication& operator=(const LApplication&) = delete;

    // The running application, or null when the process has none.
    static LApplication* Instance();

    // The application's title (the exception dialog's title). Window titles
    // do not show it: each window's caption is its own.
    void SetTitle(const QString& title);
    QString Title() const { return title_; }

    // Creates a window hidden: its constructor builds the layout, then the
    // global instance pointer is set, then the window's OnCreate runs. The
    // first window created is the main window. The application frees the
    // windows, last first, when it ends, and clears their pointers.
    template <class T, class... Args>
    T* CreateForm(T*& instance, Args&&... args)
    {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = form.get();
        instance = raw;
        Adopt(std::move(form), [&instance] { instance = nullptr; });
        RunCreate(raw);
        return raw;
    }

    LForm* MainForm() const { return mainForm_; }
    // The next window created becomes the main window, as at the start of a
    // run (for tests that run the start-up again in one process; the
    // windows made before stay owned).
    void StartAgain() { mainForm_ = nullptr; }

    // Shows the main window and runs the message loop until it has closed.
    int Run();

    void SetExceptionPresenter(ExceptionPresenter presenter);
    // The exception dialog this application starts with: a modal message
    // box, made wide enough that a window manager's title bar shows its
    // whole title.
    static void ShowExceptionBox(const QString& title, const QString& message);
    // The text the exception dialog shows: the exception's message with a
    // full stop added when it lacks one; empty for what is no std::exception.
    static QString ExceptionMessage(const std::exception_ptr& error);
    // Shows the exception dialog for `error`. Without an application object
    // the message goes to the debug output.
    static void HandleException(const std::exception_ptr& error);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    struct OwnedForm;
    void Adopt(std::unique_ptr<LForm> form, std::function<void()> clearPointer);
    static void RunCreate(LForm* form);

    QString title_;
    LForm* mainForm_ = nullptr;
    std::vector<OwnedForm> forms_;
    ExceptionPresenter presenter_;
};

// The offscreen platform (tests, pictures) has one screen of 800 x 800
// pixels, smaller than some windows, which would then scroll (LForm::FitInto).
// This gives it one screen of `size` instead, as on a desktop, unless the
// platform was chosen with options of its own. Call before the application
// object is made: the screen file it names in QT_QPA_PLATFORM is this
// process's own, and LApplication removes it once the platform has read it
// (and gives QT_QPA_PLATFORM its value back).
void LUseOffscreenScreen(QSize size);

// Runs `handler`; an exception goes to the exception dialog instead of the
// caller. Returns false when the handler threw.
template <class F>
bool LGuard(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        LApplication::HandleException(std::current_exception());
        return false;
    }
}
