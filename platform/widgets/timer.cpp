/*
 * Wraps a precise QTimer in an enabled flag that decides whether a timeout reaches OnTimer; Arm
 * restarts the QTimer and Fire delivers the event.
 */
#include "timer.h"

#include "application.h"

LTimer::LTimer(QObject* parent, int intervalMs, Mode mode)
    : QObject(parent), interval_(intervalMs), mode_(mode)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(mode == Mode::OneShot);
    connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

void LTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled_)
        Arm();
    else
        timer_.stop();
}

void LTimer::SetInterval(int ms)
{
    if (ms == interval_)
        return;
    interval_ = ms;
    if (enabled_)
        Arm();
}

void LTimer::Arm()
{
    // Stopping first makes every arm a restart from zero; a non-positive interval leaves the timer
    // stopped.
    timer_.stop();
    if (interval_ > 0)
        timer_.start(interval_);
}

void LTimer::Fire()
{
    if (!enabled_)
        return;
    // The flag is cleared before OnTimer so the handler may call Start to arm it again.
    if (mode_ == Mode::OneShot) {
        enabled_ = false;
        timer_.stop();
    }
    LGuard([this] {
        if (OnTimer)
            OnTimer(this);
    });
}
