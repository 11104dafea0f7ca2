// A top-level window of the editor. Windows are created hidden once at
// start (LApplication::CreateForm) and never freed before the end: closing
// one only hides it, and showing it again brings back the same object with
// its state.
//
// Show() is the non-modal show: the window becomes visible, or comes to the
// front (restored if minimised) when it already is. ShowModal() shows it
// application-modal and runs a nested event loop until the window is
// hidden or closed; timers and posted calls keep running in that loop.
//
// Hooks (each may stay empty; those raised from events run under LGuard):
//   OnCreate   once, from LApplication::CreateForm, after the global
//              instance pointer has been set;
//   OnShow     each time the window goes from hidden to shown;
//   OnActivate each time the window becomes the active window of the
//              application after another one (not when the whole
//              application comes back to the front with it);
//   OnClose    on every close request (Close() or the frame's close box);
//              the action starts as Hide, None refuses the close. Closing
//              the application's main window ends the message loop.
//   OnResize, OnKeyDown (keys that no control of the window took; the code
//   as LVirtualKey, 0 consumes it), OnMouseWheel (steps of 120; set
//   `handled` to swallow the wheel).
//
// Keys of a dialog (SetDialogButtons): Return and the keypad's Enter press
// the push button that has the focus, or the dialog's default button where
// none has; Escape presses its cancel button, or, in a dialog without one,
// closes it as the close box does. A disabled or hidden button is not
// pressed: the key then does nothing. Both come to the window only when no
// control took them (a field whose own Enter handler consumes Return, a list
// that picks its row on Return), and after OnKeyDown. Whatever the
// modifiers, as LVirtualKey reads them; a key held down presses once.
//
// Deferred parts: every window is created at start, but what is costly to
// build and nobody sees while the window is hidden (documents, pictures,
// large pages) can be left to a build step (SetDeferredBuild). It runs once,
// the first time one of these needs it: the window is about to be shown
// (before the show, so the parts show with the window and OnShow finds
// them), a control is looked up by name (FindControl, LFindNamed), or the
// window's own accessors and language change call EnsureBuilt().
//
// A window's hint (its tooltip) shows only where no control lies: a control
// shows its own hint or none.
#pragma once

#include "control.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LBitmapButton;
class QEventLoop;

enum class LCloseAction { None, Hide };

class LForm : public QWidget {
    Q_OBJECT
public:
    explicit LForm(QWidget* parent = nullptr);
    ~LForm() override;

    std::function<void(LForm*)> OnCreate;
    std::function<void(LForm*)> OnShow;
    std::function<void(LForm*)> OnActivate;
    std::function<void(LForm*, LCloseAction&)> OnClose;
    std::function<void(LForm*)> OnResize;
    std::function<void(LForm*, int& key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(LForm*, Qt::KeyboardModifiers, int delta, bool& handled)> OnMouseWheel;

    void Show();
    // Throws LException when the window is already visible.
    void ShowModal();
    bool IsModal() const { return modalLoop_ != nullptr; }
    // Asks to close: OnClose decides; returns true when the window closed.
    bool Close();
    void Hide() { hide(); }

    // Each time it is shown from hidden, a window is centred on the window it
    // opens over, and kept above it: the application's modal window when
    // another one is up (a dialog opened from a dialog), else the main
    // window. This is the default; a window that places itself turns it off.
    // The main window itself is never moved.
    void SetCenterOnMainForm(bool on) { centerOnMainForm_ = on; }
    // The window that a window shown now would open over (null when there is
    // none to centre on).
    QWidget* OpensOver() const;

    // Makes the window a dialog for Return, Enter and Escape (see above).
    // Either button may be null: without a default button Return presses
    // only a focused one; without a cancel button Escape closes the window.
    void SetDialogButtons(LBitmapButton* defaultButton, LBitmapButton* cancelButton);

    template <class T>
    T* FindControl(const QString& name) const
    {
        return LFindControl<T>(this, name);
    }

    // Runs the deferred build unless it has run (or is running) already.
    // An exception of the build goes to the caller; the build is not tried
    // again, so nothing is ever built twice.
    void EnsureBuilt();
    // True once the deferred build has started, or when there is none.
    bool IsBuilt() const { return !deferredBuild_; }

    void setVisible(bool visible) override;

protected:
    // Sets the window's deferred build; call it from the constructor.
    void SetDeferredBuild(std::function<void()> build) { deferredBuild_ = std::move(build); }

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CenterOverOwner();
    void PressDialogButton(int key);

    QEventLoop* modalLoop_ = nullptr;
    bool centerOnMainForm_ = true;
    std::function<void()> deferredBuild_;
    bool dialogKeys_ = false;
    LBitmapButton* defaultButton_ = nullptr;
    LBitmapButton* cancelButton_ = nullptr;
    static QPointer<LForm> lastActive_;
};
