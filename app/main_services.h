// What the small windows use of the main window. TfmMain implements it; tests
// of a dialog use a fake.
#pragma once

#include "cmd.h"

#include <QString>

#include <cstdint>

class TfmMainServices {
public:
    virtual ~TfmMainServices() = default;

    // Frames the command and hands it to the open transport; dropped without
    // one.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;
    // "English" or "ChineseGB".
    virtual QString Language() const = 0;
    virtual void SetExitConfirmed(bool confirmed) = 0;
    // Asks the main window to close (its close handler decides).
    virtual void CloseMainWindow() = 0;
    // Resets the EQ of channel 0..11 through its EQ window, when that window
    // exists; anything else resets nothing.
    virtual void ResetEq(int channel) = 0;
};
