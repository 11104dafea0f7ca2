// Answers the message boxes that come up while it lives: every one that
// shows is recorded (icon, title, text) and closed with its OK button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class LMessageBoxAnswerer {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        bool hadOkOnly;
    };

    LMessageBoxAnswerer()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerVisible(); });
        timer_.start();
    }

    std::vector<Box> boxes;

    QStringList Texts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts.append(box.text);
        return texts;
    }

private:
    void AnswerVisible()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            boxes.push_back({box->icon(), box->windowTitle(), box->text(),
                             box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr});
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        }
    }

    QTimer timer_;
};
