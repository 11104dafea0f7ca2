// The progress window of the transfers (synchronisation, preset store and
// recall, whole-device upload and download, current-settings file). It
// stays on top and shows a status text and a progress bar; the flows set
// them and close the window at their end.
//
// A flow runs from StartFlow to FinishFlow. The window is shown only while a
// flow runs: a flow may finish before the timer that opens the window fires
// (a fast processor ends the whole synchronisation in less than the 100 ms
// of tmProcessShow), and ShowModalWhileRunning then returns at once instead
// of opening a window that nothing would close. Close() from code counts as
// FinishFlow; the user cannot close the window (it has no close box, and a
// close request of the window system is refused).
#pragma once

#include "form.h"

#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class TfmMainTexts;

inline constexpr char kProcessFormText[] = "download now";

class TfmProcess : public LForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 136;

    explicit TfmProcess(const TfmMainTexts& main);

    QProgressBar* ProgressBar = nullptr;
    QStatusBar* StatusBar = nullptr;

    // Begins a flow: the status text, position 0 and the maximum; an earlier
    // FinishFlow no longer counts.
    void StartFlow(const QString& statusText, int maximum);
    // Ends the flow: hides the window (which ends its modal show) and keeps a
    // later show of this flow from opening it.
    void FinishFlow();
    bool FlowRunning() const { return running_; }

    // Shows the window modally until the flow finishes. Returns at once when
    // no flow runs (it finished before the show) or when the window already
    // shows (the show that is running goes on).
    void ShowModalWhileRunning();
    // Shows the window without waiting, when a flow runs.
    void ShowWhileRunning();

    // The bar shows the position clamped to 0..maximum; Position() returns
    // the value as set, so that a flow can count on from it.
    void SetPosition(int position);
    int Position() const { return position_; }
    void SetMaximum(int maximum);
    int Maximum() const { return maximum_; }
    void SetStatusText(const QString& text);
    QString StatusText() const;

    void FormShow(LForm* sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateBar();

    const TfmMainTexts& main_;
    QLabel* statusPanel_ = nullptr;
    QLabel* percentLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    int position_ = 0;
    int maximum_ = 100;
    bool running_ = false;
};
