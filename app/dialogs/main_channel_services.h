// What the channel-name dialogs and the test-signal dialog use of the main
// window. TfmMain implements it; tests of the dialogs use a fake. (The
// channel copy dialog uses the link services: the copy is a link-group
// operation.)
#pragma once

#include "cmd.h"
#include "unit_control.h"

#include <QString>

#include <cstdint>

class TfmMainChannels {
public:
    virtual ~TfmMainChannels() = default;

    // The one model of the processor's settings.
    virtual LUnitControl& Model() = 0;
    // Set while every window is reloaded from the model: handlers that would
    // send then do nothing.
    virtual bool IsRefreshing() const = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the command and hands it to the open transport; dropped without
    // one.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;

    // Puts the name on the channel's label of the block diagram and into the
    // model, which sends it unless refreshing.
    virtual void SetChannelName(int channel, const LUnitControl::ChannelName& name) = 0;
    // The channel's eight name bytes in the model.
    virtual const LUnitControl::ChannelName& GetChannelName(int channel) const = 0;
    // The model's test signal on the main window.
    virtual void ShowSignalSource() = 0;
};
