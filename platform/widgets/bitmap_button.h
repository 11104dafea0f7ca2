// A button that draws itself from pictures (or, without pictures, as a lit
// key): a plain push button, a two-state button that stays down until it is
// clicked again, or a member of an exclusive group.
//
//   Push     a click runs OnClick; the button never stays down.
//   Toggle   a click flips Down, then runs OnClick.
//   Grouped  buttons of one parent with the same group index are
//            exclusive: a click on an up button puts it down and the others
//            of its group up, then runs OnClick; a click on the down button
//            puts it up only when the group allows all up, and runs OnClick
//            either way.
// SetDown from code runs no handler; putting a grouped button down from
// code puts the others of its group up (without handlers either).
// Space on a focused button clicks it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <functional>

struct LButtonImages {
    QPixmap up;       // at rest
    QPixmap down;     // while the pointer holds it pressed
    QPixmap hot;      // at rest under the pointer
    QPixmap stayDown; // while Down is set (the down picture when empty)
};

class LBitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Push, Toggle, Grouped };

    explicit LBitmapButton(const QString& caption = {}, QWidget* parent = nullptr);

    std::function<void(LBitmapButton*)> OnClick;

    void SetKind(Kind kind) { kind_ = kind; }
    Kind GetKind() const { return kind_; }
    // A nonzero group index makes the button Grouped.
    void SetGroupIndex(int group);
    int GroupIndex() const { return group_; }
    void SetAllowAllUp(bool allow) { allowAllUp_ = allow; }
    bool AllowAllUp() const { return allowAllUp_; }

    void SetDown(bool down);
    bool Down() const { return down_; }

    void SetImages(const LButtonImages& images);
    const LButtonImages& Images() const { return images_; }
    // The colour of the lit key when the button has no pictures.
    void SetDownColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Clicked();
    void ReleaseOthersOfGroup();

    Kind kind_ = Kind::Push;
    int group_ = 0;
    bool allowAllUp_ = false;
    bool down_ = false;
    LButtonImages images_;
    QColor downColor_;
};
