// What the editor windows (EQ, gate and compressor, delay) use of the main window.
// TfmMain implements it; tests of a window may use a fake.
#pragma once

#include "cmd.h"

#include <QString>

#include <cstdint>

class LUnitControl;

class TfmMainEditors {
public:
    virtual ~TfmMainEditors() = default;

    // The one model of the processor's settings. Its setters store and send
    // through the main window (nothing is sent while it refreshes every
    // window).
    virtual LUnitControl& Model() = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the command and hands it to the open transport; dropped without
    // one.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;

    // Marks the EQ windows of the channel's link group (the channel's own
    // included) to reload from the model when next activated.
    virtual void MarkLinkedPeqOutForRefresh(int channel) = 0;
    virtual void MarkLinkedPeqInForRefresh(int channel) = 0;
    // The gate and compressor windows' road for a value: while every window
    // is being reloaded nothing happens; else the channel's record with the
    // parameter replaced (gate 0 threshold = value + 180, 1 attack,
    // 2 release, 3 hold; compressor 0 threshold = value + 180, 1 attack,
    // 2 release, 3 ratio, 4 knee) goes to the model, which writes the link
    // group and sends.
    virtual void SetGateParam(int channel, int number, int value) = 0;
    virtual void SetCompParam(int channel, int number, int value) = 0;
    virtual void MarkLinkedGateForRefresh(int channel) = 0;
    virtual void MarkLinkedCompForRefresh(int channel) = 0;
    // Asks the user to confirm an EQ reset of the channel (modal); OK resets
    // that channel's EQ through its window.
    virtual void ConfirmEqReset(int channel) = 0;
};
