#include "form.h"

#include "application.h"
#include "bitmap_button.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <QWheelEvent>

#include <algorithm>

QPointer<LForm> LForm::lastActive_;

// The controls of a window that scrolls, with the window's background
// painted under them.
class LFormContent : public QWidget {
public:
    explicit LFormContent(LForm& form) : form_(form) { setObjectName(QStringLiteral("formScrollContent")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        LGuard([&] { form_.PaintBackground(painter, rect()); });
    }

private:
    LForm& form_;
};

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

// ---- Fitting into the screen ------------------------------------------------------------

QMargins LForm::FrameMargins() const
{
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return known.isNull() ? kFrameAllowance : known;
}

QRect LForm::ScreenArea() const
{
    const QWidget* owner = centerOnMainForm_ ? OpensOver() : nullptr;
    QScreen* where = owner != nullptr ? owner->screen() : QGuiApplication::screenAt(frameGeometry().center());
    if (where == nullptr)
        where = screen();
    return where != nullptr ? where->availableGeometry() : QRect();
}

void LForm::FitInto(const QRect& available)
{
    if (!available.isValid())
        return;
    const QSize room = available.marginsRemoved(FrameMargins()).size();
    if (room.isEmpty())
        return;
    QWidget* content = scrollArea_ != nullptr ? scrollArea_->widget() : this;
    // The smallest size the controls allow: a fixed size, a minimum, or
    // what the layout needs.
    const QSize need = content->minimumSize().expandedTo(content->minimumSizeHint());
    if (scrollArea_ == nullptr) {
        if (need.width() <= room.width() && need.height() <= room.height()) {
            if (width() > room.width() || height() > room.height())
                resize(size().boundedTo(room));
            KeepWithin(available);
            return;
        }
        PutIntoScrollArea(need);
    }
    // The content's size, a menu bar over it, and a scroll bar for each
    // direction that does not fit (one bar can take the room of the other).
    const QLayout* frame = layout();
    const QWidget* menu = frame != nullptr ? frame->menuBar() : nullptr;
    const int bar = scrollArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    const QSize inside = scrollArea_->widget()->minimumSize().expandedTo(scrollArea_->widget()->minimumSizeHint());
    QSize want(inside.width(), inside.height() + (menu != nullptr ? menu->sizeHint().height() : 0));
    bool wide = want.width() > room.width();
    bool tall = want.height() > room.height();
    if (tall)
        want.rwidth() += bar;
    if (!wide && want.width() > room.width())
        wide = true;
    if (wide)
        want.rheight() += bar;
    if (!tall && want.height() > room.height())
        want.rwidth() += bar;
    setMinimumSize(want.boundedTo(QSize(240, 180)).boundedTo(room));
    // A window of a fixed size grows no larger than its content.
    if (maximumBeforeScroll_.width() < QWIDGETSIZE_MAX || maximumBeforeScroll_.height() < QWIDGETSIZE_MAX)
        setMaximumSize(want);
    resize(want.boundedTo(room));
    KeepWithin(available);
}

void LForm::PutIntoScrollArea(QSize content)
{
    maximumBeforeScroll_ = maximumSize();
    QPointer<QWidget> focus = focusWidget();
    const QObjectList children = this->children();
    auto* inner = new LFormContent(*this);
    inner->setAutoFillBackground(true);
    // The layout first: it takes the controls it places along (a control
    // taken from under a layout would leave it). A menu bar stays on top.
    QLayout* own = layout();
    QWidget* menu = own != nullptr ? own->menuBar() : nullptr;
    if (own != nullptr) {
        own->setMenuBar(nullptr);
        inner->setLayout(own);
    }
    for (QObject* child : children) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control == nullptr || control->isWindow() || control == menu || control->parent() != this)
            continue;
        const bool hidden = control->isHidden();
        const QRect at = control->geometry();
        control->setParent(inner);
        control->setGeometry(at);
        control->setVisible(!hidden);
    }
    // Controls placed by hand need the window's own size; a layout knows
    // what it needs.
    if (own == nullptr)
        inner->setMinimumSize(content);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("formScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(inner);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->setMenuBar(menu);
    frame->addWidget(scrollArea_);
    scrollArea_->show(); // at once, also when the window is showing now
    if (focus)
        focus->setFocus();
}

void LForm::KeepWithin(const QRect& available)
{
    if (!available.isValid())
        return;
    const QMargins frame = FrameMargins();
    const QSize outer = size().grownBy(frame);
    const QPoint corner = frameGeometry().topLeft();
    const int x = std::max(available.left(), std::min(corner.x(), available.right() + 1 - outer.width()));
    const int y = std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != corner)
        move(x, y);
}

void LForm::PaintBackground(QPainter&, const QRect&) {}

void LForm::paintEvent(QPaintEvent*)
{
    if (scrollArea_ != nullptr)
        return; // the content paints it
    QPainter painter(this);
    PaintBackground(painter, rect());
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
        const QWidget* under = childAt(help->pos());
        // Around and between the controls of a window that scrolls.
        if (scrollArea_ != nullptr && (under == scrollArea_->viewport() || under == scrollArea_->widget()))
            under = nullptr;
        if (under != nullptr) {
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
    const QRect area = ScreenArea();
    FitInto(area);
    if (centerOnMainForm_) {
        CenterOverOwner();
        KeepWithin(area);
    }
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
