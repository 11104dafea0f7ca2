// Helpers of the widget tests: a fixture that records what the exception
// dialog would show, and a pump for the event loop.
#pragma once

#include "application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The wait is for something that should come: it is long enough for a
// loaded machine or a sanitizer build, and only a failing test waits it out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void PumpFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LApplication::Instance()->SetExceptionPresenter(
            [this](const QString& title, const QString& message) {
                titles.append(title);
                shown.append(message);
            });
    }
    void TearDown() override
    {
        // Nothing may block later tests with a real message box.
        LApplication::Instance()->SetExceptionPresenter([](const QString&, const QString& message) {
            ADD_FAILURE() << "exception dialog outside a test: " << message.toStdString();
        });
    }

    QStringList titles;
    QStringList shown;
};
