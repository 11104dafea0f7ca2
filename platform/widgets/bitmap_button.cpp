/*
 * Draws and drives a button whose down state is its own down_ flag, not Qt's checked state: Qt's
 * clicked signal reaches Clicked, which changes down_ by kind and then runs OnClick under LGuard.
 * SetDown is the one path that changes down_, and for a grouped button it also puts the other
 * buttons of that group up. Paint picks a picture from the pointer press, down_ and hover. Without
 * pictures it draws a gradient key that lights with the accent colour.
 */
#include "bitmap_button.h"

#include "application.h"
#include "theme.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

LBitmapButton::LBitmapButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), downColor_(LTheme::kAccent)
{
    setText(caption);
    // Qt's own check state stays off, so a click never toggles anything behind down_.
    setCheckable(false);
    // Without this attribute no HoverEnter or HoverLeave arrives, and the hot picture would never
    // be drawn.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Clicked(); });
}

void LBitmapButton::SetGroupIndex(int group)
{
    group_ = group;
    // A zero index leaves the kind as it was, so a button made Grouped stays Grouped.
    if (group != 0)
        kind_ = Kind::Grouped;
}

void LBitmapButton::SetDown(bool down)
{
    // Setting the same state again neither repaints nor releases the group.
    if (down == down_)
        return;
    down_ = down;
    if (down_ && kind_ == Kind::Grouped)
        ReleaseOthersOfGroup();
    update();
}

void LBitmapButton::SetImages(const LButtonImages& images)
{
    images_ = images;
    updateGeometry();
    update();
}

void LBitmapButton::SetDownColor(const QColor& color)
{
    downColor_ = color;
    update();
}

void LBitmapButton::ReleaseOthersOfGroup()
{
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    // Only direct children of the same parent are searched, so buttons under another parent never
    // share a group. Their down_ is cleared directly, which runs no handler and does not recurse.
    const auto siblings = parent->findChildren<LBitmapButton*>(Qt::FindDirectChildrenOnly);
    for (LBitmapButton* other : siblings) {
        if (other != this && other->kind_ == Kind::Grouped && other->group_ == group_ && other->down_) {
            other->down_ = false;
            other->update();
        }
    }
}

void LBitmapButton::Clicked()
{
    switch (kind_) {
    case Kind::Push: break;
    case Kind::Toggle: SetDown(!down_); break;
    case Kind::Grouped:
        // A click on the down button of a group that does not allow all up leaves it down, but
        // OnClick still runs below.
        if (!down_)
            SetDown(true);
        else if (allowAllUp_)
            SetDown(false);
        break;
    }
    // The state is already changed when OnClick runs. A throw from OnClick goes to the exception
    // dialog and leaves the new state in place.
    LGuard([this] {
        if (OnClick)
            OnClick(this);
    });
}

bool LBitmapButton::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

QSize LBitmapButton::sizeHint() const
{
    if (!images_.up.isNull())
        return images_.up.deviceIndependentSize().toSize();
    // A button with no caption is measured as if it held the placeholder word, so it still gets a
    // face of text height plus 10 and text width plus 20.
    const QSize caption = fontMetrics().size(Qt::TextSingleLine, text().isEmpty() ? QStringLiteral("Mute") : text());
    return QSize(caption.width() + 20, caption.height() + 10);
}

void LBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool pressed = isDown(); // held by the pointer or the space bar
    const bool hot = underMouse() && isEnabled();
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    const QPixmap* picture = nullptr;
    // The press picture wins, then stayDown, then down for a down button, then hot, then up. A
    // down toggle without a stayDown picture shows its down picture.
    if (pressed && !images_.down.isNull())
        picture = &images_.down;
    else if (down_ && !images_.stayDown.isNull())
        picture = &images_.stayDown;
    else if (down_ && !images_.down.isNull())
        picture = &images_.down;
    else if (hot && !images_.hot.isNull())
        picture = &images_.hot;
    else if (!images_.up.isNull())
        picture = &images_.up;

    QColor textColor = isEnabled() ? LTheme::kText : LTheme::kTextDim;
    if (picture != nullptr) {
        p.drawPixmap(rect(), *picture);
    } else {
        // An up button held pressed lights, and a down button held pressed goes dark. For example,
        // down_ true and pressed true gives lit false.
        const bool lit = down_ != pressed; // pressing shows the state a click gives
        QLinearGradient face(r.topLeft(), r.bottomLeft());
        if (lit && isEnabled()) {
            face.setColorAt(0.0, downColor_.lighter(115));
            face.setColorAt(1.0, downColor_.darker(125));
            textColor = LTheme::kWindow;
        } else {
            const QColor base = hot ? LTheme::kFaceLight : LTheme::kFace;
            face.setColorAt(0.0, base.lighter(112));
            face.setColorAt(1.0, base.darker(112));
        }
        p.setPen(QPen(hasFocus() ? LTheme::kAccent : QColor(0x14, 0x17, 0x1b), 1));
        p.setBrush(face);
        p.drawRoundedRect(r, 4, 4);
        if (!lit) {
            p.setPen(QPen(QColor(255, 255, 255, 28), 1));
            p.drawLine(QPointF(r.left() + 4, r.top() + 1.5), QPointF(r.right() - 4, r.top() + 1.5));
        }
    }
    if (!text().isEmpty()) {
        p.setPen(textColor);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
}
