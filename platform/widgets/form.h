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
//
// Screens smaller than a window: each time it is shown, a window is fitted
// into the available area of its screen (FitInto). One that cannot shrink to
// that area opens at the area's size with its controls in a scroll area; one
// that fits keeps its size. A window that paints a background under its
// controls does it in PaintBackground, which paints the scrolled content too.
#pragma once

#include "control.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class LBitmapButton;
class QEventLoop;
class QPainter;
class QScrollArea;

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

    // Fits the window into `available` (a screen's available area): a
    // window whose smallest size does not fit gets its controls into a scroll
    // area and the size the area allows; a window larger than the area but
    // able to shrink shrinks; one that fits keeps its size. Then its frame
    // (title bar and borders included) is moved into the area. Called with
    // the screen's area each time the window is shown.
    void FitInto(const QRect& available);
    // The scroll area that holds the controls of a window that once did not
    // fit its screen; null for a window that always fitted.
    QScrollArea* ScrollArea() const { return scrollArea_; }
    // The frame around the client area: what the window system reports, or
    // a title bar's and borders' allowance before it has shown the window.
    QMargins FrameMargins() const;
    static constexpr QMargins kFrameAllowance{4, 34, 4, 4};

protected:
    // Paints what lies under the window's controls over `area` (the client
    // area, or the whole content when it scrolls). By default nothing: the
    // palette's window colour fills it.
    virtual void PaintBackground(QPainter& painter, const QRect& area);
    void paintEvent(QPaintEvent* event) override;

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
    friend class LFormContent;

    void CenterOverOwner();
    void PressDialogButton(int key);
    // The available area of the screen the window opens on: that of the
    // window it opens over, else its own.
    QRect ScreenArea() const;
    // Moves the controls (and the layout) into a scroll area.
    void PutIntoScrollArea(QSize content);
    // Moves the frame into the area.
    void KeepWithin(const QRect& available);

    QEventLoop* modalLoop_ = nullptr;
    bool centerOnMainForm_ = true;
    std::function<void()> deferredBuild_;
    bool dialogKeys_ = false;
    LBitmapButton* defaultButton_ = nullptr;
    LBitmapButton* cancelButton_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QSize maximumBeforeScroll_;
    static QPointer<LForm> lastActive_;
};
