// A timer of the user-interface thread. It fires inside nested event loops
// (modal windows) too.
//
// Enabling a timer that already runs changes nothing: it neither restarts
// nor adds a firing. Disabling and enabling again restarts it. A new
// interval restarts a running timer. With an interval of 0 or less an
// enabled timer never fires. A one-shot timer is disabled just before its
// OnTimer runs (which may enable it again); a repeating one stays enabled.
// OnTimer runs under LGuard.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class LTimer : public QObject {
    Q_OBJECT
public:
    enum class Mode { Repeating, OneShot };

    explicit LTimer(QObject* parent = nullptr, int intervalMs = 1000, Mode mode = Mode::Repeating);

    std::function<void(LTimer*)> OnTimer;

    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void Start() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }

    void SetInterval(int ms);
    int Interval() const { return interval_; }
    Mode GetMode() const { return mode_; }

private:
    void Arm();
    void Fire();

    QTimer timer_;
    int interval_;
    Mode mode_;
    bool enabled_ = false;
};
