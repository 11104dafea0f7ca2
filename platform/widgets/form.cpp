#include "form.h"

#include "application.h"
#include "bitmap_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <QWheelEvent>

QPointer<LForm> LForm::lastActive_;

LForm::LForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
}

LForm::~LForm() = default;

void LForm::EnsureBuilt()
{
    if (!deferredBuild_)
        return;
    // Cleared first: a build that reaches the window's own accessors does
    // not start over, and one that fails is not run a second time.
    const std::function<void()> build = std::move(deferredBuild_);
    deferredBuild_ = nullptr;
    build();
}

void LForm::setVisible(bool visible)
{
    // Built while still hidden: children made now show with the window, as
    // those of the constructor do.
    if (visible && !IsBuilt())
        LGuard([this] { EnsureBuilt(); });
    QWidget::setVisible(visible);
}

void LForm::Show()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void LForm::ShowModal()
{
    if (isVisible())
        throw LException("Cannot make a visible window modal");
    QEventLoop loop;
    modalLoop_ = &loop;
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    if (!isVisible())
        setWindowModality(Qt::NonModal);
}

bool LForm::Close()
{
    return close();
}

QWidget* LForm::OpensOver() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != this && modal->isVisible())
        return modal;
    const LApplication* app = LApplication::Instance();
    LForm* main = app != nullptr ? app->MainForm() : nullptr;
    if (main == nullptr || main == this || !main->isVisible())
        return nullptr;
    return main;
}

void LForm::CenterOverOwner()
{
    const LApplication* app = LApplication::Instance();
    if (app != nullptr && app->MainForm() == this)
        return;
    QWidget* owner = OpensOver();
    if (owner == nullptr)
        return;
    QRect mine = frameGeometry();
    mine.moveCenter(owner->frameGeometry().center());
    move(mine.topLeft());
    // Kept above the window it opened over, so that a stay-on-top owner
    // cannot hide it; never when that one is kept above this window.
    QWindow* window = windowHandle();
    QWindow* above = owner->windowHandle();
    if (window == nullptr || above == nullptr)
        return;
    for (const QWindow* w = above; w != nullptr; w = w->transientParent())
        if (w == window)
            return;
    window->setTransientParent(above);
}

bool LForm::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A window's hint is its own. Qt hands the tooltip request of a
        // control without a hint on to its parents, up to the window, which
        // would show its hint over every control: a control shows none.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (childAt(help->pos()) != nullptr) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::WindowActivate) {
        if (lastActive_ != this) {
            lastActive_ = this;
            LGuard([this] {
                if (OnActivate)
                    OnActivate(this);
            });
        }
    }
    // The window's own event overrides (mouse, paint, keys of a derived
    // form) are caught here, before their exception reaches the
    // application's dispatch, which would have to unwind through Qt.
    bool result = false;
    if (!LGuard([&] { result = QWidget::event(event); }))
        return true;
    return result;
}

void LForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: no new show
    LGuard([this] {
        if (OnShow)
            OnShow(this);
    });
    // After OnShow, which may still change the window's size.
    if (centerOnMainForm_)
        CenterOverOwner();
}

void LForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && modalLoop_ != nullptr)
        modalLoop_->quit();
}

void LForm::closeEvent(QCloseEvent* event)
{
    LCloseAction action = LCloseAction::Hide;
    const bool ok = LGuard([&] {
        if (OnClose)
            OnClose(this, action);
    });
    if (!ok || action == LCloseAction::None) {
        event->ignore();
        return;
    }
    event->accept(); // hides; the window is not deleted
    LApplication* app = LApplication::Instance();
    // exit() rather than quit(): quit() would first close every window.
    if (app != nullptr && app->MainForm() == this)
        QCoreApplication::exit(0);
}

void LForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LGuard([this] {
        if (OnResize)
            OnResize(this);
    });
}

void LForm::keyPressEvent(QKeyEvent* event)
{
    int key = LVirtualKey(*event);
    if (OnKeyDown) {
        const bool ok = LGuard([&] { OnKeyDown(this, key, event->modifiers()); });
        if (!ok || key == 0) {
            event->accept();
            return;
        }
    }
    if (dialogKeys_ && (key == LVk::Return || key == LVk::Escape)) {
        event->accept();
        // The repeats of a held key would reach whatever window its first
        // press opened.
        if (!event->isAutoRepeat())
            LGuard([&] { PressDialogButton(key); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void LForm::SetDialogButtons(LBitmapButton* defaultButton, LBitmapButton* cancelButton)
{
    dialogKeys_ = true;
    defaultButton_ = defaultButton;
    cancelButton_ = cancelButton;
}

void LForm::PressDialogButton(int key)
{
    LBitmapButton* button = nullptr;
    if (key == LVk::Escape) {
        if (cancelButton_ == nullptr) {
            Close();
            return;
        }
        button = cancelButton_;
    } else {
        // A two-state or grouped button takes Space, not Return: Return is
        // the dialog's.
        auto* focused = qobject_cast<LBitmapButton*>(focusWidget());
        button = focused != nullptr && focused->GetKind() == LBitmapButton::Kind::Push ? focused : defaultButton_;
    }
    if (button != nullptr && button->isEnabled() && button->isVisible())
        button->click();
}

void LForm::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    if (OnMouseWheel) {
        const int delta = event->angleDelta().y();
        const bool ok = LGuard([&] { OnMouseWheel(this, event->modifiers(), delta, handled); });
        if (!ok)
            handled = true;
    }
    if (handled)
        event->accept();
    else
        QWidget::wheelEvent(event);
}
