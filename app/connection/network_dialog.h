// The connect dialog: finds a processor by trying the candidates one after
// another, the USB device or the network address first, then every serial
// port, each try under a watchdog, and closes itself as soon as a processor
// has identified itself. When nothing answers it offers a new search, the ID
// and address setup, or the demo (offline) mode; Return searches again (or
// presses the focused button), Escape chooses the demo.
//
// The steps are chained by one-shot timers, so every try starts from a fresh
// event; the outcome of a try comes back from the main window through
// ReportTry (found or failed) or LinkLost (link ended, port not opened).
// Every try has a number of its own (CurrentTry): a report, a watchdog step
// or a link-broken step acts only while its try is still the current one,
// so a late one from an ended try, or from an earlier search, does nothing
// to the try that runs now.
#pragma once

#include "form.h"
#include "main_connection.h"

#include <QString>

class LBitmapButton;
class LComboBox;
class LLabel;
class LTimer;
class QProgressBar;

class TfmNetwork : public LForm {
    Q_OBJECT
public:
    // Intervals of the timers; tests shorten them.
    struct Timing {
        int stepMs = 100;          // tmConnect, tmLinkBroken, the run timers
        int usbWatchDogMs = 6000;  // limits of one try
        int netWatchDogMs = 2000;
        int comWatchDogMs = 10000;
    };

    explicit TfmNetwork(TfmMainConnection& main);

    void SetTiming(const Timing& timing);
    const Timing& GetTiming() const { return timing_; }

    // A new search from the first candidate; the buttons stay disabled
    // while it runs.
    void StartSearch();
    // Builds the serial port list and starts the first try.
    void ScanCandidates();
    // The number of the try that runs now (or ran last); a new candidate
    // scan and every next try take a new one.
    LConnectTry CurrentTry() const { return currentTry_; }
    // The end of try `of`: 1 a processor identified itself, 0 failed.
    // Dropped unless `of` is the current try.
    void ReportTry(int found, LConnectTry of);
    // The link of try `of` ended or its serial port could not be opened; the
    // progress window closes in any case, the rest is dropped unless `of` is
    // the current try.
    void LinkLost(LConnectTry of);
    bool IsDeviceFound() const { return deviceFound != 0; }

    // The ways the main window opens the dialog. Each shows it modally and
    // returns when it closes (or at once when it is already showing).
    // SearchAndShow first runs a new search as the search button does.
    void SearchAndShow();
    void ResetProgress();
    void ShowDialog();

    // Event handlers.
    void FormShow(LForm* sender);
    void btnOKClick(LBitmapButton* sender);
    void btnIdClick(LBitmapButton* sender);
    void btnExitClick(LBitmapButton* sender);
    void tmConnectTimer(LTimer* sender);
    void tmWatchDogTimer(LTimer* sender);
    void tmLinkBrokenTimer(LTimer* sender);
    void tmRunUsbConnectTimer(LTimer* sender);
    void tmRunNetConnectTimer(LTimer* sender);
    void tmRunComConnectTimer(LTimer* sender);

    // Result of the last try: 1 when a processor identified itself.
    int deviceFound = 0;
    // Number of the current try, from 1.
    int tryIndex = 0;
    // 1 when a USB or network try comes before the serial ports.
    int extraCandidate = 0;

    LLabel* lblScan = nullptr;
    LLabel* lblDeviceID = nullptr;
    QProgressBar* pbScan = nullptr;
    LComboBox* cbCOM = nullptr; // hidden: the sorted serial ports
    LBitmapButton* btnOK = nullptr;
    LBitmapButton* btnId = nullptr;
    LBitmapButton* btnExit = nullptr;

    LTimer* tmConnect = nullptr;
    LTimer* tmLinkBroken = nullptr;
    LTimer* tmWatchDog = nullptr;
    LTimer* tmRunUsbConnect = nullptr;
    LTimer* tmRunNetConnect = nullptr;
    LTimer* tmRunComConnect = nullptr;

private:
    QString Text(const char* key) const;
    int CandidateCount() const;
    void SetButtonsEnabled(bool enabled);
    void StartWatchDog(int ms);
    // Arms the next step for the current try.
    void StartStep();
    void ShowTry();
    void CenterOnScreen();

    TfmMainConnection& main_;
    Timing timing_;
    // From StartSearch to the search's end (its last try failed, or a
    // processor identified itself): the buttons stay disabled whatever
    // step runs meanwhile.
    bool searching_ = false;
    // The current try, and the tries whose step, watchdog and link-broken
    // step are armed.
    LConnectTry currentTry_ = 0;
    LConnectTry stepTry_ = 0;
    LConnectTry watchDogTry_ = 0;
    LConnectTry linkBrokenTry_ = 0;
};
