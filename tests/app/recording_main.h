// A main window whose commands are recorded instead of reaching a
// transport, the frames they stand for, and a fixture that makes one such
// window as the tests of its parts need it.
#pragma once

#include "control.h"
#include "forms.h"
#include "hid_backend.h"
#include "main_window.h"
#include "unit_control.h"
#include "window_lists.h"

#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace apptest {

// Records every command unless `recording` is cleared: the frame each
// would hand over, in order.
class RecordingMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        if (recording)
            sent.push_back(cmd);
        else
            TfmMain::SendCommand(cmd, noCoalesce, mode);
    }
    bool recording = true;
    std::vector<LCmd> sent;
};

struct Frame {
    std::uint8_t code;
    LBytes data;
    bool operator==(const Frame&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    out << "code 0x" << std::hex << int(f.code) << " [";
    for (auto b : f.data)
        out << ' ' << int(b);
    return out << " ]" << std::dec;
}

// The end of the names of a channel's controls on the main window:
// "InA".."InD", then "Out1".."Out8".
inline QString Suffix(int c)
{
    return c < 4 ? QStringLiteral("In") + QChar(u'A' + c) : QStringLiteral("Out%1").arg(c - 3);
}

// A recording main window, made and left as the application's would be
// (without its start-up connect), with the window lists empty around it.
// `Window` may add to the recording window; `Base` is the GoogleTest base
// (a parameterised one for tables of cases).
template <class Window = RecordingMain, class Base = ::testing::Test>
class RecordingMainTestOf : public Base {
protected:
    void SetUp() override
    {
        LWindowLists::Get().Clear();
        window = std::make_unique<Window>(&bus);
        fmMain = window.get();
        window->FormCreate();
        window->tmStartConnect->Stop();
        model = window->unitControl;
        window->sent.clear();
    }
    void TearDown() override
    {
        window.reset();
        fmMain = nullptr;
        LWindowLists::Get().Clear();
    }

    template <class T>
    T* Control(const QString& name)
    {
        T* control = LFindControl<T>(window.get(), name);
        EXPECT_NE(control, nullptr) << qPrintable(name);
        return control;
    }

    // What was recorded since the last call, every frame for device 1.
    std::vector<Frame> Sent()
    {
        std::vector<Frame> out;
        for (const LCmd& cmd : window->sent) {
            EXPECT_EQ(cmd.GetDeviceId(), 1);
            out.push_back({cmd.GetCode(), cmd.GetData()});
        }
        window->sent.clear();
        return out;
    }

    LFakeHidBus bus;
    std::unique_ptr<Window> window;
    LUnitControl* model = nullptr;
};

using RecordingMainTest = RecordingMainTestOf<>;

// Names the tests of a table by the letters and digits of each case's
// `name` text: INSTANTIATE_TEST_SUITE_P(..., apptest::CaseName()).
inline auto CaseName()
{
    return [](const auto& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    };
}

} // namespace apptest
