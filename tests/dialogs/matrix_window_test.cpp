// The routing matrix window: names and pictures after creation, the buttons
// from the model's routing masks, a routing click stores and sends one mask,
// and the level and limiter bars of outputs 1 to 6.
#include "bitmap_button.h"
#include "cmd.h"
#include "control.h"
#include "label.h"
#include "level_bar.h"
#include "main_matrix_services.h"
#include "matrix_window.h"
#include "unit_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The model's owner: records every command the model sends.
class RecordingHost : public LUnitHost {
public:
    // The model reads this through IsRefreshing; StoreMask sets it so stored masks produce no
    // command.
    bool refreshing = false;
    std::uint8_t deviceId = 1;
    std::vector<LCmd> sent;

    bool IsRefreshing() const override { return refreshing; }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    // Records every command it receives; leaving out sends while refreshing is up to the model, as
    // the refresh tests check.
    void SendCommand(const LCmd& cmd, bool, int) override { sent.push_back(cmd); }
    void ShowPresetName(int, const std::string&) override { }
};

// The main window as the matrix window sees it; each redraw records the
// masks of outputs 1..8 at that moment.
class FakeMatrixMain : public TfmMatrixMainServices {
public:
    // host is declared before model, so the model gets a live host pointer and the host is
    // destroyed after it.
    RecordingHost host;
    LUnitControl model{&host};
    // One entry per RedrawMatrix call, holding the masks of channels 4 to 11 at that moment, so a
    // test can see the mask was stored before the redraw.
    std::vector<std::vector<std::uint16_t>> redraws;

    LUnitControl& UnitControl() override { return model; }
    void RedrawMatrix() override
    {
        std::vector<std::uint16_t> masks;
        for (int channel = 4; channel < 12; ++channel)
            masks.push_back(model.GetMatrixMask(channel));
        redraws.push_back(masks);
    }

    // Stores masks the way a refresh does: without sending.
    void StoreMask(int channel, std::uint16_t mask)
    {
        host.refreshing = true;
        model.SetMatrixMask(channel, mask);
        host.refreshing = false;
    }
};

// OnCreate may be unset. Window runs it as creating the form would, so each test starts from a
// created but hidden form.
struct Window {
    FakeMatrixMain main;
    TfmMatrix form{main};
    Window()
    {
        if (form.OnCreate)
            form.OnCreate(&form);
    }
};

// Names read rzb<input>MatrixOut<n> for input 'A' or 'B'. A missing control yields null, which the
// checks for outputs 7 and 8 rely on.
LBitmapButton* Button(const TfmMatrix& w, char input, int output)
{
    return w.FindControl<LBitmapButton>(QStringLiteral("rzb%1MatrixOut%2").arg(QChar::fromLatin1(input)).arg(output));
}

LLevelBar* Bar(const TfmMatrix& w, const char* prefix, int output)
{
    return w.FindControl<LLevelBar>(QString::fromLatin1(prefix) + QString::number(output));
}

// Puts every bar of outputs 1..6 at a distinct position, to see which change.
void MarkBars(TfmMatrix& w)
{
    // Levels 11 to 16 and limits 21 to 26 all differ, so any bar a meter call moves shows up,
    // including a wrong one.
    for (int n = 1; n <= 6; ++n) {
        Bar(w, "pbLevelOut", n)->SetPosition(10 + n);
        Bar(w, "pbLimitOut", n)->SetPosition(20 + n);
    }
}

TEST(Matrix, ControlsCarryTheirNamesCaptionsAndTags)
{
    Window w;
    EXPECT_FALSE(w.form.isVisible());
    EXPECT_EQ(w.form.windowTitle(), "Matrix");
    for (int n = 1; n <= 6; ++n) {
        auto* name = w.form.FindControl<LLabel>(QStringLiteral("lbGainOut%1").arg(n));
        ASSERT_NE(name, nullptr) << n;
        EXPECT_EQ(name->text(), QStringLiteral("Out %1").arg(n));
        ASSERT_NE(Button(w.form, 'A', n), nullptr) << n;
        ASSERT_NE(Button(w.form, 'B', n), nullptr) << n;
        EXPECT_EQ(Button(w.form, 'A', n)->text(), "In A");
        EXPECT_EQ(Button(w.form, 'B', n)->text(), "In B");
        // The tag equals the mask bit each button toggles in the click tests: bit 0 for In A, bit
        // 1 for In B.
        EXPECT_EQ(LTag(Button(w.form, 'A', n)), 0);
        EXPECT_EQ(LTag(Button(w.form, 'B', n)), 1);
        EXPECT_EQ(Button(w.form, 'A', n)->GetKind(), LBitmapButton::Kind::Toggle);
        EXPECT_EQ(Button(w.form, 'B', n)->GetKind(), LBitmapButton::Kind::Toggle);
        ASSERT_NE(Bar(w.form, "pbLevelOut", n), nullptr) << n;
        ASSERT_NE(Bar(w.form, "pbLimitOut", n), nullptr) << n;
    }
    // Outputs 7 and 8 have no controls here.
    for (int n = 7; n <= 8; ++n) {
        EXPECT_EQ(w.form.FindControl<QWidget>(QStringLiteral("lbGainOut%1").arg(n)), nullptr);
        EXPECT_EQ(Button(w.form, 'A', n), nullptr);
        EXPECT_EQ(Button(w.form, 'B', n), nullptr);
        EXPECT_EQ(Bar(w.form, "pbLevelOut", n), nullptr);
        EXPECT_EQ(Bar(w.form, "pbLimitOut", n), nullptr);
    }
}

TEST(Matrix, CreationGivesEveryRoutingButtonTheDownPictureOfTheFirst)
{
    FakeMatrixMain main;
    TfmMatrix form(main);
    // Before OnCreate only rzbAMatrixOut[0] has a down picture. The handler gives all twelve
    // routing buttons that image, and each keeps an up picture.
    const QImage first = form.rzbAMatrixOut[0]->Images().down.toImage();
    ASSERT_FALSE(first.isNull());
    // Before the creation handler only the first button has the picture.
    EXPECT_TRUE(form.rzbBMatrixOut[5]->Images().down.isNull());
    ASSERT_TRUE(form.OnCreate);
    form.OnCreate(&form);
    for (int n = 1; n <= 6; ++n)
        for (char input : {'A', 'B'}) {
            const QPixmap down = Button(form, input, n)->Images().down;
            EXPECT_EQ(down.toImage(), first) << input << n;
            EXPECT_FALSE(Button(form, input, n)->Images().up.isNull()) << input << n;
        }
}

TEST(Matrix, RefreshShowsBitsZeroAndOneOfEachMaskAndSendsNothing)
{
    struct Case {
        std::uint16_t mask;
        bool a, b;
    };
    // Only bits 0 and 1 count: 0x000D has bits 0, 2 and 3, so only A is down, and 0xFFFE lacks bit
    // 0, so only B is down.
    const Case cases[] = {
        {0x0000, false, false},
        {0x0001, true, false},
        {0x0002, false, true},
        {0x0003, true, true},
        {0x0004, false, false},
        {0x0008, false, false},
        {0x000C, false, false},
        {0x000D, true, false},
        {0x000E, false, true},
        {0x000F, true, true},
        {0x0100, false, false},
        {0xFFFE, false, true},
    };
    for (int n = 1; n <= 6; ++n) {
        for (const Case& c : cases) {
            Window w;
            // Start from the opposite state to see the refresh set it.
            for (int m = 1; m <= 6; ++m) {
                Button(w.form, 'A', m)->SetDown(!c.a);
                Button(w.form, 'B', m)->SetDown(!c.b);
            }
            for (int channel = 4; channel < 12; ++channel)
                w.main.StoreMask(channel, channel == n + 3 ? c.mask : std::uint16_t((c.a ? 0 : 1) | (c.b ? 0 : 2)));
            w.form.RefreshFromModel();
            EXPECT_EQ(Button(w.form, 'A', n)->Down(), c.a) << "output " << n << " mask " << c.mask;
            EXPECT_EQ(Button(w.form, 'B', n)->Down(), c.b) << "output " << n << " mask " << c.mask;
            for (int m = 1; m <= 6; ++m) {
                if (m == n)
                    continue;
                EXPECT_EQ(Button(w.form, 'A', m)->Down(), !c.a) << "other output " << m;
                EXPECT_EQ(Button(w.form, 'B', m)->Down(), !c.b) << "other output " << m;
            }
            // A refresh neither sends nor asks the main window to redraw.
            EXPECT_TRUE(w.main.host.sent.empty());
            EXPECT_TRUE(w.main.redraws.empty());
        }
    }
}

TEST(Matrix, RoutingClickStoresTheMaskSendsItOnceAndRedraws)
{
    struct Case {
        int output;
        char input;
        std::uint16_t before;
        std::uint16_t after;
    };
    // A click toggles one bit and keeps the rest: A flips bit 0 and B flips bit 1, so A on 0x0104
    // gives 0x0105 and bit 8 survives.
    const Case cases[] = {
        {1, 'A', 0x0000, 0x0001},
        {1, 'A', 0x0001, 0x0000},
        {1, 'B', 0x0001, 0x0003},
        {2, 'B', 0x000C, 0x000E},
        {3, 'A', 0x000E, 0x000F},
        {4, 'B', 0x0003, 0x0001},
        {5, 'A', 0x0007, 0x0006},
        {6, 'B', 0x0002, 0x0000},
        {6, 'A', 0x0104, 0x0105},
        {2, 'A', 0x0101, 0x0100},
    };
    for (const Case& c : cases) {
        Window w;
        w.main.host.deviceId = 7;
        for (int channel = 4; channel < 12; ++channel)
            w.main.StoreMask(channel, std::uint16_t(0x10 + channel));
        const int channel = c.output + 3;
        w.main.StoreMask(channel, c.before);
        w.form.RefreshFromModel();

        Button(w.form, c.input, c.output)->click();

        EXPECT_EQ(w.main.model.GetMatrixMask(channel), c.after) << c.output << c.input << c.before;
        ASSERT_EQ(w.main.host.sent.size(), 1u) << c.output << c.input << c.before;
        const LCmd& cmd = w.main.host.sent[0];
        EXPECT_EQ(cmd.GetCode(), code::CM_MCS_MATRIX);
        // The data is the channel and only the low byte of the mask; for 0x0105 the second byte is
        // 0x05.
        EXPECT_EQ(cmd.GetData(), (LBytes{std::uint8_t(channel), std::uint8_t(c.after & 0xFF)}));
        // Serialized, the frame carries the host's device ID 7 and matches CM_MCS_MATRIX built
        // from the same channel and full mask.
        EXPECT_EQ(cmd.Serialize(kFramed), CM_MCS_MATRIX(7, std::uint8_t(channel), c.after).Serialize(kFramed));
        // The redraw comes after the mask is stored; no other output changed.
        ASSERT_EQ(w.main.redraws.size(), 1u);
        for (int other = 4; other < 12; ++other) {
            const std::uint16_t expected = other == channel ? c.after : std::uint16_t(0x10 + other);
            EXPECT_EQ(w.main.redraws[0][std::size_t(other - 4)], expected) << other;
        }
    }
}

TEST(Matrix, RoutingClickWhileRefreshingStoresWithoutSending)
{
    Window w;
    // While the host refreshes, the click still stores bit 1 for output 2 (channel 5) and still
    // redraws, but sends nothing.
    w.main.StoreMask(5, 0x0000);
    w.form.RefreshFromModel();
    w.main.host.refreshing = true;
    Button(w.form, 'B', 2)->click();
    EXPECT_EQ(w.main.model.GetMatrixMask(5), 0x0002);
    EXPECT_TRUE(w.main.host.sent.empty());
    EXPECT_EQ(w.main.redraws.size(), 1u);
}

TEST(Matrix, ClicksOfTheAAndBButtonsAreIndependent)
{
    Window w;
    w.main.StoreMask(4, 0x0000);
    w.form.RefreshFromModel();
    const struct {
        char input;
        std::uint16_t mask;
    } steps[] = {{'A', 1}, {'B', 3}, {'A', 2}, {'B', 0}, {'B', 2}};
    for (const auto& s : steps) {
        Button(w.form, s.input, 1)->click();
        EXPECT_EQ(w.main.model.GetMatrixMask(4), s.mask) << s.input;
        EXPECT_EQ(Button(w.form, 'A', 1)->Down(), (s.mask & 1) != 0);
        EXPECT_EQ(Button(w.form, 'B', 1)->Down(), (s.mask & 2) != 0);
    }
    EXPECT_EQ(w.main.host.sent.size(), std::size(steps));
}

TEST(Matrix, LevelPositionsFollowTheOutputScale)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float db;
        int position;
    } cases[] = {
        {-60.0f, 0},
        {-55.0f, 0},
        {-54.0f, 0},
        {-53.0f, 1},
        {-41.0f, 25},
        {-28.0f, 50},
        {-27.5f, 50},
        {-15.0f, 75},
        {-3.0f, 98},
        {-2.0f, 100},
        {-1.0f, 100},
        {0.0f, 100},
        {20.0f, 100},
        {-128.0f, 0},
        {nan, 0},
    };
    // Channels 4 to 9 drive the bars of outputs 1 to 6, so bar n is channel - 3. A level call must
    // leave every other level bar and all limiter bars at their marks.
    for (int channel = 4; channel <= 9; ++channel) {
        for (const auto& c : cases) {
            Window w;
            MarkBars(w.form);
            w.form.SetLevelMeter(channel, c.db);
            const int n = channel - 3;
            for (int m = 1; m <= 6; ++m) {
                EXPECT_EQ(Bar(w.form, "pbLevelOut", m)->Position(), m == n ? c.position : 10 + m)
                    << "channel " << channel << " dB " << c.db << " bar " << m;
                EXPECT_EQ(Bar(w.form, "pbLimitOut", m)->Position(), 20 + m);
            }
        }
    }
}

TEST(Matrix, LimiterBarsTakeTheTruncatedValue)
{
    const struct {
        float value;
        int position;
    } cases[] = {{100.0f, 100}, {0.0f, 0}, {99.9f, 99}, {50.5f, 50}, {1.0f, 1}, {0.9f, 0}};
    // The limiter value goes to the bar with its fraction dropped, so 99.9 gives 99 and 0.9 gives
    // 0; level bars stay at their marks.
    for (int channel = 4; channel <= 9; ++channel) {
        for (const auto& c : cases) {
            Window w;
            MarkBars(w.form);
            w.form.SetLimitMeter(channel, c.value);
            const int n = channel - 3;
            for (int m = 1; m <= 6; ++m) {
                EXPECT_EQ(Bar(w.form, "pbLimitOut", m)->Position(), m == n ? c.position : 20 + m)
                    << "channel " << channel << " value " << c.value << " bar " << m;
                EXPECT_EQ(Bar(w.form, "pbLevelOut", m)->Position(), 10 + m);
            }
        }
    }
}

TEST(Matrix, ChannelsWithoutBarsChangeNothing)
{
    // Channels 10 and 11 are outputs 7 and 8, which have no bars; 0 and 3 lie below output 1's
    // channel; -1 and 12 lie outside 0 to 11. None of them moves a bar.
    for (int channel : {10, 11, 0, 3, -1, 12}) {
        Window w;
        MarkBars(w.form);
        w.form.SetLevelMeter(channel, 0.0f);
        w.form.SetLevelMeter(channel, -60.0f);
        w.form.SetLimitMeter(channel, 100.0f);
        w.form.SetLimitMeter(channel, 0.0f);
        for (int m = 1; m <= 6; ++m) {
            EXPECT_EQ(Bar(w.form, "pbLevelOut", m)->Position(), 10 + m) << channel;
            EXPECT_EQ(Bar(w.form, "pbLimitOut", m)->Position(), 20 + m) << channel;
        }
    }
}

} // namespace
