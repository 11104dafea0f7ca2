// The short caption of a channel: "InA".."InD" for channels 0..3 and
// "Out1".."Out8" for 4..11, as the dialogs list them and as the main window's
// composed control names end.
#pragma once

#include "image.h"

#include <QString>

inline QString ChannelCaption(int channel)
{
    return channel < kInputCount ? QStringLiteral("In") + QChar(u'A' + channel)
                                 : QStringLiteral("Out%1").arg(channel - kInputCount + 1);
}
