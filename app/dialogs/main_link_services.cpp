/*
 * Holds the default bodies of the link-group operations. While connected, they send commands to
 * the processor and let its re-read update the model; otherwise, they edit the model directly and
 * refresh the windows.
 */
#include "main_link_services.h"

#include "unit_control.h"

void TfmMainLinks::CopyChannel(int source, int destination, bool refresh)
{
    if (source == destination)
        return;
    if (IsConnected()) {
        const CM_MCS_CMD copy(GetDeviceId(), code::CM_MCS_COPY_CHANNEL, static_cast<std::uint8_t>(source),
                              static_cast<std::uint8_t>(destination));
        Model().NoteImageEdit(); // the processor copies: its image changes
        if (refresh)
            StartResync(copy);
        else
            SendCommand(copy, true, kFramed);
        return;
    }
    LUnitControl& model = Model();
    const std::uint16_t group = model.GetLinkGroupMask(destination);
    const int first = SideFirst(destination);
    // The group's bits count from the side's first channel. A group mask of 0b101 with SideFirst 4
    // copies the source into channels 4 and 6.
    for (int bit = 0; bit < SideCount(destination); ++bit)
        if (group & (1u << bit))
            model.CopyChannel(source, first + bit);
    if (refresh)
        RefreshAllWindows();
}

void TfmMainLinks::SetLinkMask(int channel, std::uint16_t mask) { Model().SetLinkMask(channel, mask); }

void TfmMainLinks::ResyncAfterLinkChange()
{
    if (IsConnected()) {
        StartResync(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_KEEP_ALIVE));
        FocusOnlineButton();
    } else {
        RefreshAllWindows();
    }
}
