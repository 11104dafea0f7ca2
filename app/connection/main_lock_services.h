// What the lock dialogs and the progress window use of the main window.
// TfmMain implements it; the tests of these windows use a fake.
#pragma once

#include "cmd.h"

#include <QString>

#include <cstdint>

// The texts of the current language.
class TfmMainTexts {
public:
    virtual ~TfmMainTexts() = default;

    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;
};

// The lock and unlock dialogs: commands to the processor and the end of the
// connection.
class TfmMainLock : public TfmMainTexts {
public:
    // Frames the command and hands it to the open transport; dropped without
    // one. noCoalesce true appends it to the send queue.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Asks for the preset list that starts the synchronisation after the
    // unlock. The main window awaits its answer and asks again should a
    // stray reply have been taken for it.
    virtual void RequestPresetList() { SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_GET_PRESET_LIST), false, kFramed); }
    // Starts the main window's tmDisconnect (300 ms), which closes an open
    // transport once the frames sent before it are out (the disconnect
    // last); without one it finds nothing to close.
    virtual void StartDisconnectTimer() = 0;
    // Shows a message in the information window, modally.
    virtual void ShowInformation(const QString& text) = 0;
};
