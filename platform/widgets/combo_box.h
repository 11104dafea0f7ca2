// A drop-down list. OnChange runs when the user picks an item with the
// mouse, the keyboard or the wheel; setting the item index or the items
// from code raises nothing. OnMouseWheel(sender, modifiers, delta, pos,
// handled) runs first for every wheel turn over the list; setting handled
// swallows the wheel, so the selection stays.
#pragma once

#include <QComboBox>

#include <functional>

class LComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LComboBox(QWidget* parent = nullptr);

    std::function<void(LComboBox*)> OnChange;
    std::function<void(LComboBox*, Qt::KeyboardModifiers, int delta, QPoint pos, bool& handled)> OnMouseWheel;

    void SetItemIndex(int index) { setCurrentIndex(index); }
    int ItemIndex() const { return currentIndex(); }

protected:
    void wheelEvent(QWheelEvent* event) override;
};
