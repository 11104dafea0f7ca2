// What the editor window tests share: the real main window connected over
// TCP to the processor simulator on 127.0.0.1, with every command it hands
// to the transport noted, and the checks that what was sent has reached the
// processor and that its image is the model's.
#pragma once

#include "app_test_util.h"
#include "recording_main.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace edtest {

using apptest::Frame;
using apptest::PumpUntil;

// A command as the main window handed it over.
struct Handed {
    Frame frame;
    bool noCoalesce = false;
};

// Every command handed over is noted before it goes on to the transport as
// usual; failNextEdit makes the next edit's hand-over throw, as a transport
// that went away under it.
class TappedMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        if (failNextEdit && cmd.GetCode() != code::CM_MCS_READ_LEVEL && cmd.GetCode() != code::CM_MCS_KEEP_ALIVE) {
            failNextEdit = false;
            throw std::runtime_error("transport gone");
        }
        handed.push_back({{cmd.GetCode(), cmd.GetData()}, noCoalesce});
        TfmMain::SendCommand(cmd, noCoalesce, mode);
    }
    std::vector<Handed> handed;
    bool failNextEdit = false;
};

// Settling waits this long: wide enough for a sanitizer build on a loaded
// machine.
inline constexpr int kSettleMs = 30000;

class OnlineRig {
public:
    // The main window as the start-up makes it, connected to the simulator.
    // Replies are awaited far longer than usual, so that a reply late on a
    // loaded machine brings no resend: every frame is counted as sent once.
    void StartOnline()
    {
        LWindowLists::Get().Clear();
        main = std::make_unique<TappedMain>(&bus);
        fmMain = main.get();
        main->FormCreate();
        main->tmStartConnect->Stop();
        main->askForUploadFile = false;
        model = main->unitControl;
        apptest::ConnectOnline(*main, server);
        if (!::testing::Test::HasFatalFailure())
            main->SetLinkTimeout(30000);
    }

    // Whatever a test did has reached the processor, over a link that
    // stayed up; then the window and the simulator go.
    void EndOnline()
    {
        if (main && main->netProc) {
            EXPECT_TRUE(PumpUntil([this] { return Idle() && ImagesMatch(); }, kSettleMs)) << FirstDifference();
            EXPECT_TRUE(main->online);
        }
    }

    void StopOnline()
    {
        main.reset();
        fmMain = nullptr;
        server.Stop();
        LWindowLists::Get().Clear();
    }

    // A window shown and made the active one, as a click on it does.
    static void ShowActive(LForm& w)
    {
        w.Show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The focus to a control, as Tab moves it.
    static void Focus(QWidget* widget)
    {
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(PumpUntil([widget] { return widget->hasFocus(); }));
    }

    bool Idle() const { return !main->netProc->IsBusy() && main->netProc->QueuedFrames() == 0; }

    bool ImagesMatch()
    {
        const LImageBytes ours = ImageToBytes(model->Image());
        const sim::LSimImage theirs = server.Processor().Image();
        for (std::size_t i = 2; i < ours.size(); ++i) // bytes 0..1: the stored flag, not carried
            if (ours[i] != theirs[i])
                return false;
        return true;
    }

    std::string FirstDifference()
    {
        const LImageBytes ours = ImageToBytes(model->Image());
        const sim::LSimImage theirs = server.Processor().Image();
        for (std::size_t i = 2; i < ours.size(); ++i)
            if (ours[i] != theirs[i])
                return "image byte " + std::to_string(i) + ": model " + std::to_string(ours[i]) + ", processor " +
                       std::to_string(theirs[i]);
        return "images equal";
    }

    // Everything handed over has been answered and the images agree.
    void Settle() { ASSERT_TRUE(PumpUntil([this] { return Idle() && ImagesMatch(); }, kSettleMs)) << FirstDifference(); }

    void Forget()
    {
        main->handed.clear();
        server.Processor().ClearReceived();
    }

    // What was handed over but the level polls and keep-alives that run by
    // themselves while online.
    std::vector<Handed> Edits() const
    {
        std::vector<Handed> out;
        for (const auto& h : main->handed)
            if (h.frame.code != code::CM_MCS_READ_LEVEL && h.frame.code != code::CM_MCS_KEEP_ALIVE)
                out.push_back(h);
        return out;
    }

    std::vector<Frame> EditsHanded() const
    {
        std::vector<Frame> out;
        for (const auto& h : Edits())
            out.push_back(h.frame);
        return out;
    }

    LFakeHidBus bus;
    sim::LSimServer server;
    std::unique_ptr<TappedMain> main;
    LUnitControl* model = nullptr;
};

} // namespace edtest
