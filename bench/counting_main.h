// A main window for the window benchmarks: it hands nothing on; each
// command is framed as for a transport and counted.
#pragma once

#include "main_window.h"

#include <cstddef>

class CountingMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    void SendCommand(const LCmd& cmd, bool, int mode) override
    {
        const LBytes frame = cmd.Serialize(mode);
        ++frames;
        lastSize = frame.size();
    }
    std::size_t frames = 0;
    std::size_t lastSize = 0;
};
