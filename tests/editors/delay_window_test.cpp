// The delay windows against the processor simulator: the real main window
// connected over TCP, the outputs' and the inputs' delay windows made and
// registered as the start-up makes them. For typed texts in the three units,
// link groups, the delay-line drag, reloads and the language: what the window
// hands to the transport, what reaches the processor, what the sliders, the
// fields and the delay-line rows end with. After every test the processor's
// image is the model's, byte for byte.
#include "drag_endings.h"
#include "online_rig.h"

#include "application.h"
#include "control.h"
#include "delay_window.h"
#include "edit.h"
#include "label.h"
#include "main_window.h"
#include "ranges.h"
#include "text_table.h"
#include "track_bar.h"
#include "unit_control.h"
#include "window_lists.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

using apptest::Frame;
using apptest::PumpUntil;

namespace {

static_assert(code::CM_MCS_DELAY == 0x38);

using Unit = LDelayWindow::Unit;

Frame DelayFrame(int channel, int word)
{
    return {code::CM_MCS_DELAY, {std::uint8_t(channel), std::uint8_t(word & 0xFF), std::uint8_t((word >> 8) & 0xFF)}};
}

class DelayTest : public ::testing::Test, protected edtest::OnlineRig {
protected:
    void SetUp() override
    {
        LApplication::Instance()->SetExceptionPresenter(
            [this](const QString&, const QString& message) { dialogs.push_back(message.toStdString()); });
        StartOnline();
        ASSERT_FALSE(HasFatalFailure());
        TfmMainEditors& editors = *main;
        in = std::make_unique<LDelayWindow>(editors, LDelayWindow::InputKind());
        out = std::make_unique<LDelayWindow>(editors, LDelayWindow::OutputKind());
        fmInDelay = in.get();
        fmOutDelay = out.get();
        LWindowLists& lists = LWindowLists::Get();
        lists.AddRefresh([this] {
            in->RefreshFromModel(fmMain->Model());
            out->RefreshFromModel(fmMain->Model());
        });
        lists.AddLanguage(LWindowLists::kOutDelay, [this] { out->ChangeLanguage(); });
        main->RefreshAllWindows();
        Forget();
    }

    void TearDown() override
    {
        EndOnline();
        for (const std::string& d : dialogs)
            ADD_FAILURE() << "unexpected exception dialog: " << d;
        fmInDelay = nullptr;
        fmOutDelay = nullptr;
        in.reset();
        out.reset();
        StopOnline();
        LApplication::Instance()->SetExceptionPresenter([](const QString&, const QString& message) {
            ADD_FAILURE() << "exception dialog outside a test: " << message.toStdString();
        });
    }

    LDelayWindow& Window(bool input) { return input ? *in : *out; }
    static int ChannelOf(const LDelayWindow& w, int row) { return w.Kind().firstChannel + row; }

    std::vector<Frame> Arrived()
    {
        std::vector<Frame> got;
        for (const auto& r : server.Processor().Received())
            if (r.handled && r.code != code::CM_MCS_READ_LEVEL && r.code != code::CM_MCS_KEEP_ALIVE)
                got.push_back({r.code, r.payload});
        return got;
    }

    // Puts a delay word into the model (and so into the processor), reloads
    // every window as the main window does, and forgets what was sent.
    void Put(int channel, int word)
    {
        model->SetDelay(channel, std::uint16_t(word));
        Settle();
        main->RefreshAllWindows();
        Forget();
    }



    static LEdit* FieldOf(const LDelayWindow& w, int row, Unit unit)
    {
        const auto& r = w.RowAt(row);
        return unit == Unit::Ms ? r.ms : unit == Unit::M ? r.m : r.ft;
    }

    enum class Confirm { Enter, Leave };

    // Types a text into the emptied field and confirms it with Enter or by
    // moving the focus to the row's slider.
    static void Type(LDelayWindow& w, int row, Unit unit, const QString& text, Confirm how)
    {
        LEdit* field = FieldOf(w, row, unit);
        Focus(field);
        field->clear();
        QTest::keyClicks(field, text);
        if (how == Confirm::Enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            Focus(w.RowAt(row).slider);
    }

    // The row shows n samples: the slider, the three texts, the time label,
    // the icon's place and the run of dashes.
    static void ExpectRow(const LDelayWindow& w, int row, int n, const char* ms, const char* m, const char* ft)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        const auto& r = w.RowAt(row);
        EXPECT_EQ(r.slider->Position(), n);
        EXPECT_EQ(r.ms->text(), QString::fromLatin1(ms));
        EXPECT_EQ(r.m->text(), QString::fromLatin1(m));
        EXPECT_EQ(r.ft->text(), QString::fromLatin1(ft));
        EXPECT_EQ(r.time->text(), QString::fromLatin1(ms) + QStringLiteral("ms"));
        const int width = r.line->width();
        const int max = w.Kind().maxDelay;
        const int left = LDelayWindow::kLineStart + int(std::int64_t(n) * (width - 90) / max);
        EXPECT_EQ(r.icon->x(), left);
        EXPECT_EQ(r.time->x(), left + LDelayWindow::kIconSize);
        EXPECT_EQ(r.line->text(), QString((left - LDelayWindow::kLineStart) / 6, u'-'));
    }

    // Mouse events straight to the delay-line label, the left button held
    // from the press to the release.
    static void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        const QPointF local(at);
        const QPointF global(target->mapToGlobal(at));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    std::unique_ptr<LDelayWindow> in;
    std::unique_ptr<LDelayWindow> out;
    std::vector<std::string> dialogs;
};

// ---- Typed texts -------------------------------------------------------------------

struct EntryCase {
    Unit unit;
    const char* text;
    std::optional<int> sent; // the samples sent; none: nothing sent
    const char* ms;          // what the row's three fields end with
    const char* m;
    const char* ft;
    const char* error = nullptr; // the exception dialog's message; the field keeps the typed text
};

struct RowTable {
    const char* name;
    bool input;
    int row;
    int start; // 20 ms in samples, stored before each entry
    std::span<const EntryCase> cases;
};

// An output row at 960 samples (20 ms, 6.870 m, 22.539 ft), 48 samples a
// millisecond.
const EntryCase kOutputCases[] = {
    {Unit::Ms, "10", 480, "10.000", "3.435", "11.270"},
    {Unit::Ms, "10dB", 480, "10.000", "3.435", "11.270"},
    {Unit::Ms, "+5", 240, "5.000", "1.718", "5.635"},
    {Unit::Ms, "680", 32640, "680.000", "233.580", "766.329"},
    {Unit::Ms, "700", 32640, "680.000", "233.580", "766.329"},
    {Unit::Ms, "0", 0, "0.000", "0.000", "0.000"},
    {Unit::Ms, "-5", 0, "0.000", "0.000", "0.000"},
    {Unit::Ms, "0.0105", 1, "0.021", "0.007", "0.023"}, // 0.504 samples round up
    {Unit::Ms, "0.0104", 0, "0.000", "0.000", "0.000"}, // 0.4992 round down
    {Unit::Ms, "20", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "20.0104", {}, "20.000", "6.870", "22.539"}, // 960.4992
    {Unit::Ms, "10ms", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "5.5.5", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "--5", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, ".", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "-", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "1 0", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "5-", {}, "5-", "6.870", "22.539", "'5-' is not a valid floating point value."},
    {Unit::Ms, "1+2", {}, "1+2", "6.870", "22.539", "'1+2' is not a valid floating point value."},
    {Unit::M, "1", 140, "2.917", "1.002", "3.287"}, // 139.738 rounds up
    {Unit::M, "0.5", 70, "1.458", "0.501", "1.643"},
    {Unit::M, "300", 32640, "680.000", "233.580", "766.329"},
    {Unit::M, "233.58", 32640, "680.000", "233.580", "766.329"},
    {Unit::M, "-1", 0, "0.000", "0.000", "0.000"},
    {Unit::M, "6.87", {}, "20.000", "6.870", "22.539"},
    {Unit::M, "1m", {}, "20.000", "6.870", "22.539"},
    {Unit::M, "5-", {}, "20.000", "5-", "22.539", "'5-' is not a valid floating point value."},
    {Unit::Ft, "100", 4259, "88.729", "30.478", "99.994"}, // 4259.27
    {Unit::Ft, "3", 128, "2.667", "0.916", "3.005"},       // 127.778
    {Unit::Ft, "1000", 32640, "680.000", "233.580", "766.329"},
    {Unit::Ft, "766.329", 32640, "680.000", "233.580", "766.329"},
    {Unit::Ft, "22.539", {}, "20.000", "6.870", "22.539"},
    {Unit::Ft, "ft", {}, "20.000", "6.870", "22.539"},
    {Unit::Ft, "1+2", {}, "20.000", "6.870", "1+2", "'1+2' is not a valid floating point value."},
};

// An input row at 1920 samples (20 ms), 96 samples a millisecond.
const EntryCase kInputCases[] = {
    {Unit::Ms, "10", 960, "10.000", "3.435", "11.270"},
    {Unit::Ms, "10dB", 960, "10.000", "3.435", "11.270"},
    {Unit::Ms, "+5", 480, "5.000", "1.718", "5.635"},
    {Unit::Ms, "700", 65280, "680.000", "233.580", "766.329"},
    {Unit::Ms, "-5", 0, "0.000", "0.000", "0.000"},
    {Unit::Ms, "20.0104", 1921, "20.010", "6.874", "22.551"}, // 1920.9984
    {Unit::Ms, "0.0052", 0, "0.000", "0.000", "0.000"},       // 0.4992
    {Unit::Ms, "0.0104", 1, "0.010", "0.004", "0.012"},       // 0.9984
    {Unit::Ms, "20", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "10ms", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "--5", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "", {}, "20.000", "6.870", "22.539"},
    {Unit::Ms, "5-", {}, "5-", "6.870", "22.539", "'5-' is not a valid floating point value."},
    {Unit::M, "1", 279, "2.906", "0.998", "3.275"}, // 279.476 rounds down
    {Unit::M, "300", 65280, "680.000", "233.580", "766.329"},
    {Unit::M, ".", {}, "20.000", "6.870", "22.539"},
    {Unit::Ft, "100", 8519, "88.740", "30.482", "100.005"}, // 8518.53
    {Unit::Ft, "1000", 65280, "680.000", "233.580", "766.329"},
    {Unit::Ft, "1+2", {}, "20.000", "6.870", "1+2", "'1+2' is not a valid floating point value."},
};

// The last input row: its fields take entries as every other row's.
const EntryCase kLastInputCases[] = {
    {Unit::Ms, "10", 960, "10.000", "3.435", "11.270"},
    {Unit::Ms, "680", 65280, "680.000", "233.580", "766.329"},
    {Unit::Ms, "abc", {}, "20.000", "6.870", "22.539"},
    {Unit::M, "0.5", 140, "1.458", "0.501", "1.643"},
    {Unit::Ft, "3", 256, "2.667", "0.916", "3.005"},
};

const RowTable kRowTables[] = {
    {"Output4", false, 3, 960, kOutputCases},
    {"InputB", true, 1, 1920, kInputCases},
    {"InputD", true, 3, 1920, kLastInputCases},
};

void PrintTo(const RowTable& t, std::ostream* o) { *o << t.name; }

class DelayEntryTest : public DelayTest, public ::testing::WithParamInterface<RowTable> {};

TEST_P(DelayEntryTest, TypedTextsAreSentAndShownOrRefused)
{
    const RowTable& t = GetParam();
    LDelayWindow& w = Window(t.input);
    const int ch = ChannelOf(w, t.row);
    ShowActive(w);
    for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
        for (const EntryCase& c : t.cases) {
            const char* units[] = {"ms", "m", "ft"};
            SCOPED_TRACE(std::string("'") + c.text + "' in " + units[int(c.unit)] +
                         (how == Confirm::Enter ? ", Enter" : ", leaving"));
            Put(ch, t.start);
            Focus(w.RowAt(t.row).slider);
            Forget();
            Type(w, t.row, c.unit, QString::fromLatin1(c.text), how);
            std::vector<Frame> frames;
            if (c.sent)
                frames.push_back(DelayFrame(ch, *c.sent));
            EXPECT_EQ(EditsHanded(), frames);
            const auto& r = w.RowAt(t.row);
            EXPECT_EQ(r.ms->text(), QString::fromLatin1(c.ms));
            EXPECT_EQ(r.m->text(), QString::fromLatin1(c.m));
            EXPECT_EQ(r.ft->text(), QString::fromLatin1(c.ft));
            const int n = c.sent.value_or(t.start);
            EXPECT_EQ(r.slider->Position(), n);
            EXPECT_EQ(model->GetDelay(ch), n);
            if (!c.error) // the time label and the line follow the slider
                ExpectRow(w, t.row, n, c.ms, c.m, c.ft);
            EXPECT_EQ(w.busy, 0);
            if (c.error) {
                EXPECT_EQ(dialogs, std::vector<std::string>{c.error});
                dialogs.clear();
            }
            Settle();
            EXPECT_EQ(Arrived(), frames);
        }
    }
    Put(ch, t.start); // the fields hold valid texts again before the window goes
    Focus(w.RowAt(t.row).slider);
    EXPECT_TRUE(dialogs.empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, DelayEntryTest, ::testing::ValuesIn(kRowTables),
                         [](const ::testing::TestParamInfo<RowTable>& info) { return std::string(info.param.name); });

// A failing conversion leaves the window usable: the next valid entry in the
// same field is sent as usual, and the field shows it.
TEST_F(DelayTest, AFailingConversionLeavesTheWindowUsable)
{
    for (bool input : {false, true}) {
        SCOPED_TRACE(input ? "inputs" : "outputs");
        LDelayWindow& w = Window(input);
        const int ch = ChannelOf(w, 0);
        ShowActive(w);
        Put(ch, 0);
        Type(w, 0, Unit::Ms, QStringLiteral("5-"), Confirm::Enter);
        EXPECT_EQ(dialogs, std::vector<std::string>{"'5-' is not a valid floating point value."});
        dialogs.clear();
        EXPECT_EQ(w.RowAt(0).ms->text(), QStringLiteral("5-"));
        EXPECT_TRUE(EditsHanded().empty());
        EXPECT_EQ(w.busy, 0);
        Type(w, 0, Unit::Ms, QStringLiteral("12.5"), Confirm::Enter);
        const int n = input ? 1200 : 600;
        EXPECT_EQ(EditsHanded(), std::vector<Frame>{DelayFrame(ch, n)});
        ExpectRow(w, 0, n, "12.500", "4.294", "14.087");
        EXPECT_TRUE(dialogs.empty());
        Focus(w.RowAt(0).slider);
        w.Hide();
    }
}

// A send that fails under an entry shows its message and leaves the window
// free: the next entry is sent and brings the whole group into step.
TEST_F(DelayTest, AFailedSendLeavesTheWindowFree)
{
    model->SetLinkMask(8, 0x30);
    model->SetLinkMask(9, 0x30);
    Settle();
    Forget();
    LDelayWindow& w = *out;
    ShowActive(w);
    main->failNextEdit = true;
    Type(w, 4, Unit::Ms, QStringLiteral("30"), Confirm::Enter);
    EXPECT_EQ(dialogs, std::vector<std::string>{"transport gone."});
    dialogs.clear();
    EXPECT_EQ(w.busy, 0);
    EXPECT_TRUE(EditsHanded().empty());
    Type(w, 4, Unit::M, QStringLiteral("13.74"), Confirm::Enter); // 1920 samples
    EXPECT_EQ(EditsHanded(), std::vector<Frame>{DelayFrame(8, 1920)});
    ExpectRow(w, 4, 1920, "40.000", "13.740", "45.078");
    ExpectRow(w, 5, 1920, "40.000", "13.740", "45.078");
    EXPECT_EQ(model->GetDelay(9), 1920);
    Focus(w.RowAt(0).slider);
    EXPECT_TRUE(dialogs.empty());
}

// ---- Link groups ---------------------------------------------------------------------

// Outputs 1 to 3 in one group: an entry in output 1 sends one frame for
// output 1; the three columns and delay-line rows show it, the others keep
// theirs; the processor applies it to the group as the model does.
TEST_F(DelayTest, AnEntryBringsTheLinkGroupsRowsIntoStepAndSendsOneFrame)
{
    for (int ch = 4; ch <= 6; ++ch)
        model->SetLinkMask(ch, 0x7);
    Put(7, 480);
    LDelayWindow& w = *out;
    ShowActive(w);
    for (const int edited : {0, 2}) {
        SCOPED_TRACE("edited row " + std::to_string(edited));
        const int samples = edited == 0 ? 2400 : 4800;
        Type(w, edited, Unit::Ms, QString::number(samples / 48), Confirm::Enter);
        EXPECT_EQ(EditsHanded(), std::vector<Frame>{DelayFrame(4 + edited, samples)});
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(model->GetDelay(4 + row), samples);
            if (samples == 2400)
                ExpectRow(w, row, samples, "50.000", "17.175", "56.348");
            else
                ExpectRow(w, row, samples, "100.000", "34.350", "112.695");
        }
        ExpectRow(w, 3, 480, "10.000", "3.435", "11.270");
        for (int row = 4; row < 8; ++row)
            ExpectRow(w, row, 0, "0.000", "0.000", "0.000");
        Settle();
        EXPECT_EQ(Arrived(), std::vector<Frame>{DelayFrame(4 + edited, samples)});
        Forget();
    }
    Focus(w.RowAt(7).slider);
    EXPECT_TRUE(EditsHanded().empty());
}

// ---- The delay line --------------------------------------------------------------------

// A press near the icon, moves and a release on the delay-line label: every
// new position is sent, the icon and the line follow, the slider ends where
// the last move put it; moves before the press or after the release, and a
// press away from the icon, send nothing.
TEST_F(DelayTest, DraggingADelayLineIconSendsEachPositionAndMovesTheRow)
{
    struct DragCase {
        bool input;
        int row;
        int start;
        std::vector<int> xs;        // the moves while the button is held
        std::vector<int> positions; // the slider after each move; a move that changes it sends it
    };
    // Output: 470 wide, 32640 samples over 380 pixels; input: 475 wide,
    // 65280 over 385.
    const DragCase cases[] = {
        {false, 1, 0, {205, 300, 395, 500, 100}, {16320, 24480, 32640, 32640, 7301}},
        {true, 2, 0, {200, 395, 400, 15}, {31368, 64432, 65280, 0}},
        {false, 6, 16320, {204, 20, 5, 0}, {16234, 429, 0, 0}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(std::string(c.input ? "input" : "output") + " row " + std::to_string(c.row));
        LDelayWindow& w = Window(c.input);
        const int ch = ChannelOf(w, c.row);
        Put(ch, c.start);
        ShowActive(w);
        const auto& r = w.RowAt(c.row);
        const int y = r.line->height() / 2;
        const int grip = r.icon->x() - 25; // where a press takes the icon
        // Moves without a press, and a press far from the icon, do nothing.
        Mouse(r.line, QEvent::MouseMove, QPoint(grip + 100, y), Qt::NoButton);
        Mouse(r.line, QEvent::MouseButtonPress, QPoint(grip + 40, y), Qt::LeftButton);
        Mouse(r.line, QEvent::MouseMove, QPoint(grip + 100, y), Qt::LeftButton);
        Mouse(r.line, QEvent::MouseButtonRelease, QPoint(grip + 100, y), Qt::NoButton);
        EXPECT_EQ(w.dragging, 0);
        EXPECT_TRUE(EditsHanded().empty());
        ExpectRow(w, c.row, c.start, LDelayWindow::MsText(c.start, w.Kind().samplesPerMs).toLatin1().constData(),
                  LDelayWindow::MText(c.start, w.Kind().samplesPerMs).toLatin1().constData(),
                  LDelayWindow::FtText(c.start, w.Kind().samplesPerMs).toLatin1().constData());

        Mouse(r.line, QEvent::MouseButtonPress, QPoint(grip + 10, y + 10), Qt::LeftButton);
        EXPECT_EQ(w.dragging, 1);
        std::vector<Frame> frames;
        int previous = c.start;
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            const int x = c.xs[i];
            Mouse(r.line, QEvent::MouseMove, QPoint(x, y), Qt::LeftButton);
            const int width = r.line->width();
            const int a = std::min(x, width - 75) - 15;
            const int n = std::clamp(int(std::int64_t(a) * w.Kind().maxDelay / (width - 90)), 0, w.Kind().maxDelay);
            EXPECT_EQ(n, c.positions[i]) << "move to " << x;
            // The slider raises its change for a written position other than
            // its own, also when it clamps that back to where it stands.
            const int written = int(std::int64_t(a) * w.Kind().maxDelay / (width - 90));
            if (written != previous)
                frames.push_back(DelayFrame(ch, n));
            previous = n;
            EXPECT_EQ(r.slider->Position(), n);
            EXPECT_EQ(model->GetDelay(ch), n);
            const int left = LDelayWindow::kLineStart + int(std::int64_t(n) * (width - 90) / w.Kind().maxDelay);
            EXPECT_EQ(r.icon->x(), left);
            EXPECT_EQ(r.time->text(), LDelayWindow::MsText(n, w.Kind().samplesPerMs) + QStringLiteral("ms"));
            EXPECT_EQ(r.line->text(), QString(std::max(a, 0) / 6, u'-'));
        }
        Mouse(r.line, QEvent::MouseButtonRelease, QPoint(c.xs.back(), y), Qt::NoButton);
        EXPECT_EQ(w.dragging, 0);
        EXPECT_EQ(EditsHanded(), frames);
        Mouse(r.line, QEvent::MouseMove, QPoint(250, y), Qt::NoButton);
        EXPECT_EQ(EditsHanded(), frames);
        EXPECT_EQ(r.slider->Position(), c.positions.back());
        Settle();
        // Frames of one channel still queued give way to a later one: what
        // arrives is some of them, in order, ending with the last.
        const std::vector<Frame> arrived = Arrived();
        ASSERT_FALSE(arrived.empty());
        EXPECT_EQ(arrived.back(), frames.back());
        auto next = frames.begin();
        for (const Frame& f : arrived) {
            next = std::find(next, frames.end(), f);
            ASSERT_NE(next, frames.end()) << "a frame arrived that was not handed over, or out of order";
            ++next;
        }
        w.Hide();
    }
}

// Every way a drag on the delay line ends: at once, sending nothing, and
// later moves edit nothing.
TEST_F(DelayTest, ADelayLineDragEndsWheneverTheLineCannotSeeTheRelease)
{
    LDelayWindow& w = Window(false);
    const auto& r = w.RowAt(2);
    const int y = r.line->height() / 2;
    edtest::DragTarget target;
    target.window = &w;
    target.control = r.line;
    target.away = QPoint(r.line->width() - 5, y);
    target.press = [&] {
        edtest::SendMouse(r.line, QEvent::MouseButtonPress, QPoint(r.icon->x() - 25, y), Qt::LeftButton,
                          Qt::LeftButton);
    };
    target.place = [&](int k) { return QPoint(20 + 6 * k, y); };
    target.dragging = [&] { return w.dragging != 0; };
    edtest::ExpectEveryDragEnding(*this, target);
}

// ---- Reloads ------------------------------------------------------------------------------

// The main window's reload puts every delay of the model on both windows
// and sends nothing; a word above a window's range stops its slider at the
// end and its texts show the end.
TEST_F(DelayTest, TheReloadShowsTheModelsDelaysAndSendsNothing)
{
    const struct {
        int channel;
        int word;
    } words[] = {{0, 960}, {1, 65280}, {2, 1}, {3, 0}, {4, 480}, {5, 32640}, {6, 40000}, {7, 65535}, {11, 4259}};
    for (const auto& wd : words)
        model->SetDelay(wd.channel, std::uint16_t(wd.word));
    Settle();
    Forget();
    main->RefreshAllWindows();
    EXPECT_TRUE(EditsHanded().empty());
    EXPECT_EQ(out->busy, 0);
    EXPECT_EQ(in->busy, 0);
    ExpectRow(*in, 0, 960, "10.000", "3.435", "11.270");
    ExpectRow(*in, 1, 65280, "680.000", "233.580", "766.329");
    ExpectRow(*in, 2, 1, "0.010", "0.004", "0.012");
    ExpectRow(*in, 3, 0, "0.000", "0.000", "0.000");
    ExpectRow(*out, 0, 480, "10.000", "3.435", "11.270");
    ExpectRow(*out, 1, 32640, "680.000", "233.580", "766.329");
    ExpectRow(*out, 2, 32640, "680.000", "233.580", "766.329"); // 40000 stops at the end
    ExpectRow(*out, 3, 32640, "680.000", "233.580", "766.329");
    ExpectRow(*out, 7, 4259, "88.729", "30.478", "99.994");
    EXPECT_EQ(model->GetDelay(6), 40000); // the model keeps its word
    Settle();
    EXPECT_TRUE(Arrived().empty());
    // An unchanged Enter on the clamped row sends nothing either.
    ShowActive(*out);
    Type(*out, 2, Unit::Ms, QStringLiteral("680"), Confirm::Enter);
    EXPECT_TRUE(EditsHanded().empty());
    EXPECT_EQ(out->RowAt(2).ms->text(), QStringLiteral("680.000"));
    Focus(out->RowAt(0).slider);
    EXPECT_TRUE(EditsHanded().empty());
}

// ---- Language -------------------------------------------------------------------------------

// The output window puts the language's caption and unit labels on show and
// on a language change; the input window keeps its own.
TEST_F(DelayTest, TheOutputWindowFollowsTheLanguageAndTheInputWindowKeepsItsTexts)
{
    auto lookup = [](const char* language, const char* key) {
        return LTextTables::BuiltIn().LookupText(QString::fromLatin1(language), QString::fromLatin1(key));
    };
    auto expectOut = [&](const char* language) {
        SCOPED_TRACE(language);
        EXPECT_EQ(out->windowTitle(), lookup(language, "SID_OUT_DELAY"));
        for (int row = 0; row < 8; ++row) {
            EXPECT_EQ(out->RowAt(row).msUnit->text(), lookup(language, "SID_UNIT_MS"));
            EXPECT_EQ(out->RowAt(row).mUnit->text(), lookup(language, "SID_UNIT_M"));
            EXPECT_EQ(out->RowAt(row).ftUnit->text(), lookup(language, "SID_UNIT_FT"));
        }
    };
    auto expectIn = [&] {
        EXPECT_EQ(in->windowTitle(), QStringLiteral("Input Delay"));
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(in->RowAt(row).msUnit->text(), QStringLiteral("ms"));
            EXPECT_EQ(in->RowAt(row).mUnit->text(), QStringLiteral("m"));
            EXPECT_EQ(in->RowAt(row).ftUnit->text(), QStringLiteral("ft"));
        }
    };
    ASSERT_NE(lookup(kLanguageChineseGB, "SID_UNIT_MS"), QStringLiteral("ms"));
    main->language = QString::fromLatin1(kLanguageChineseGB);
    ShowActive(*out);
    expectOut(kLanguageChineseGB);
    ShowActive(*in);
    expectIn();
    out->Hide();
    in->Hide();
    main->language = QString::fromLatin1(kLanguageEnglish);
    LWindowLists::Get().ChangeLanguage();
    expectOut(kLanguageEnglish);
    expectIn();
    main->language = QString::fromLatin1(kLanguageChineseGB);
    in->ChangeLanguage();
    expectIn();
    EXPECT_TRUE(EditsHanded().empty());
}

} // namespace

// ---- Opening from the block diagram ------------------------------------------------------------

// With the start-up's windows, the DELAY label of every output in the main
// window's block diagram opens the outputs' delay window; nothing opens the
// inputs'.
TEST(DelayWindowOpeningTest, TheDelayLabelsOpenTheOutputsWindow)
{
    static LFakeHidBus bus; // lives as long as the application's windows
    apptest::CreateApplicationWindows(bus);
    ASSERT_NE(fmMain, nullptr);
    ASSERT_NE(fmOutDelay, nullptr);
    ASSERT_NE(fmInDelay, nullptr);
    EXPECT_EQ(fmOutDelay->objectName(), QStringLiteral("fmOutDelay"));
    EXPECT_EQ(fmInDelay->objectName(), QStringLiteral("fmInDelay"));
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("output " + std::to_string(n));
        fmOutDelay->Hide();
        auto* label = LFindControl<LLabel>(fmMain, QStringLiteral("lbMatrixDelayOut%1").arg(n));
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_TRUE(fmOutDelay->isVisible());
        EXPECT_FALSE(fmInDelay->isVisible());
        EXPECT_TRUE(fmOutDelay->plFftDelay->isVisible());
    }
    fmOutDelay->Hide();
}
