// What the link selection dialog uses of the main window: the model's link
// masks and the operations around link groups (the channel copy, storing a
// mask, the re-read after a link change). TfmMain implements the primitive
// operations; the group operations have default bodies built on them, which
// TfmMain may take over as its own.
#pragma once

#include "cmd.h"

#include <QString>

#include <cstdint>

class LUnitControl;

class TfmMainLinks {
public:
    virtual ~TfmMainLinks() = default;

    // ---- Primitives the main window provides --------------------------------
    // The one model of the processor's settings.
    virtual LUnitControl& Model() = 0;
    virtual const LUnitControl& Model() const = 0;
    virtual bool IsConnected() const = 0;
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the command and hands it to the open transport; dropped without
    // one.
    virtual void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) = 0;
    // While connected: stops the level polling, sets JOB_RESYNC and sends
    // `command` with coalescing forbidden; its acknowledgement starts the
    // full re-read. Nothing while not connected.
    virtual void StartResync(const LCmd& command) = 0;
    // Reloads every window that exists from the model; sends nothing.
    virtual void RefreshAllWindows() = 0;
    // Gives the keyboard focus to the online button `rzbMenuLink`.
    virtual void FocusOnlineButton() = 0;
    // The text of a key in the current language.
    virtual QString LookupText(const QString& key) const = 0;

    // ---- Group operations (default bodies on the primitives above) -----------
    // Nothing for equal channels. Connected: `CM_MCS_COPY_CHANNEL` [s, d]
    // with coalescing forbidden, through StartResync when `refresh` is set
    // (the model is left to the processor's re-read). Not connected: the
    // source's settings go into every channel of d's link group, in channel
    // order, then with `refresh` every window is refreshed.
    virtual void CopyChannel(int source, int destination, bool refresh);
    // Stores the mask in the model, which sends `CM_MCS_LINK` unless
    // refreshing.
    virtual void SetLinkMask(int channel, std::uint16_t mask);
    // Connected: StartResync with `CM_MCS_KEEP_ALIVE`, then the online button
    // gets the focus. Not connected: RefreshAllWindows.
    virtual void ResyncAfterLinkChange();
};
