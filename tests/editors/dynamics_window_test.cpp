// The noise-gate and compressor/limiter windows against the processor
// simulator: the real main window connected over TCP, the twelve windows
// made and registered as the start-up makes them. For typed texts, up-down
// clicks, slider keys, link groups, reloads and level replies: what the
// window hands to the transport, what reaches the processor, what the model
// and the fields end with, what the curve and the meters show. After every
// test the processor's image is the model's, byte for byte.
#include "online_rig.h"

#include "application.h"
#include "control.h"
#include "dynamics_windows.h"
#include "edit.h"
#include "label.h"
#include "level_bar.h"
#include "ranges.h"
#include "track_bar.h"
#include "unit_control.h"
#include "up_down.h"
#include "text_table.h"
#include "xy_plot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using apptest::Frame;
using apptest::PumpUntil;

namespace {

// Pins the command codes that GateFrame and CompFrame put in front of their payloads, so a changed
// code fails the build instead of every frame comparison in the suite.
static_assert(code::CM_MCS_GATE == 0x3E);
static_assert(code::CM_MCS_COMP == 0x30);


// Parameter rows of the two families, in the windows' order.
constexpr int kGateThreshold = 0, kGateAttack = 1, kGateRelease = 2, kGateHold = 3;
// Both families keep the threshold in row 0; StoredOf, the threshold-slider test and Type's Leave
// path (which moves the focus to Slider(0)) rely on that shared index.
constexpr int kCompThreshold = 0, kCompRatio = 1, kCompKnee = 2, kCompAttack = 3, kCompRelease = 4;

// Casts each plain int to 16 bits before it goes into the record, so a value above 65535 would
// wrap; the argument order is the window's row order, not the order of the record's fields.
LGateParams GateRecord(int threshold, int attack, int release, int hold)
{
    LGateParams g;
    g.attack = std::uint16_t(attack);
    g.release = std::uint16_t(release);
    g.hold = std::uint16_t(hold);
    g.threshold = std::uint16_t(threshold);
    return g;
}

// Ratio and knee are single bytes in the record, so each is cut to 8 bits; the three other rows
// are 16-bit words like the gate's.
LCompParams CompRecord(int threshold, int ratio, int knee, int attack, int release)
{
    LCompParams c;
    c.ratio = std::uint8_t(ratio);
    c.knee = std::uint8_t(knee);
    c.attack = std::uint16_t(attack);
    c.release = std::uint16_t(release);
    c.threshold = std::uint16_t(threshold);
    return c;
}

// Rebuilds a 16-bit word from its two stored bytes, low byte first: lo 0xF3 and hi 0x01 give 243 +
// 256 = 499, the default release.
int Word(const LWord& w) { return w.lo | (w.hi << 8); }

// The stored values of a record in the window's row order.
std::vector<int> Values(const LGateParams& g)
{
    // Threshold comes first, so each index of the result equals the matching kGate* row constant
    // and can be compared with or written through those constants.
    return {Word(g.threshold), Word(g.attack), Word(g.release), Word(g.hold)};
}
// Ratio and knee are plain bytes and go in unchanged; the word rows are rebuilt with Word, keeping
// the kComp* row order.
std::vector<int> Values(const LCompParams& c)
{
    // An index above the slider's range, such as a ratio of 20, is returned as stored, which the
    // tests on values beyond the sliders need.
    return {Word(c.threshold), c.ratio, c.knee, Word(c.attack), Word(c.release)};
}

// The inverses of Values: they read v[0] to v[3] or v[0] to v[4] without a size check, so the
// vector must hold a full record in row order.
LGateParams GateOf(const std::vector<int>& v) { return GateRecord(v[0], v[1], v[2], v[3]); }
LCompParams CompOf(const std::vector<int>& v) { return CompRecord(v[0], v[1], v[2], v[3], v[4]); }

// Lo and Hi split a value into its two bytes, low first; 499 gives 0xF3 and 0x01, -20 keeps only
// its low 16 bits.
std::uint8_t Lo(int v) { return std::uint8_t(v & 0xFF); }
std::uint8_t Hi(int v) { return std::uint8_t((v >> 8) & 0xFF); }

// The frames as the processor expects them: channel, then the record.
Frame GateFrame(int channel, const std::vector<int>& v)
{
    // The payload order differs from the row order: channel byte, then attack, release and hold,
    // and the threshold last, each as low byte then high byte. kGateDefault on channel 1 gives {1,
    // 0,0, 99,0, 99,0, 0,0}.
    return {code::CM_MCS_GATE,
            {std::uint8_t(channel), Lo(v[1]), Hi(v[1]), Lo(v[2]), Hi(v[2]), Lo(v[3]), Hi(v[3]), Lo(v[0]), Hi(v[0])}};
}
// Ratio and knee go out as one byte each straight after the channel; then attack, release and
// threshold as low/high pairs, so the threshold is again last.
Frame CompFrame(int channel, const std::vector<int>& v)
{
    // With kCompDefault on channel 5 the payload is {5, 0, 0, 49,0, 0xF3,0x01, 220,0}.
    return {code::CM_MCS_COMP,
            {std::uint8_t(channel), std::uint8_t(v[1]), std::uint8_t(v[2]), Lo(v[3]), Hi(v[3]), Lo(v[4]), Hi(v[4]),
             Lo(v[0]), Hi(v[0])}};
}

// The factory records.
const std::vector<int> kGateDefault{0, 0, 99, 99};
// Stored thresholds sit 180 above the slider position, one position per 0.5 dB: the gate's 0 is
// position -180 (-90.0dB), the compressor's 220 is position 40 (+20.0dB). StoredOf maps row 0 this
// way and passes every other row through, so a typed -10.7 that lands on position -21 is stored as
// 159.
const std::vector<int> kCompDefault{220, 0, 0, 49, 499};

// Slider position -> stored value of a row (the thresholds are stored
// 180 above their position).
int StoredOf(int param, int position) { return param == 0 ? position + 180 : position; }

// Owns the four gate windows and eight compressor windows, registers them as the application
// would, and collects every exception dialog's message so each test can assert on it instead of
// seeing a modal box.
class DynamicsTest : public ::testing::Test, protected edtest::OnlineRig {
protected:
    // The presenter swap must come before StartOnline so that even start-up errors land in
    // dialogs; any left there at TearDown fail the test.
    void SetUp() override
    {
        LApplication::Instance()->SetExceptionPresenter(
            [this](const QString&, const QString& message) { dialogs.push_back(message.toStdString()); });
        StartOnline();
        // An ASSERT in SetUp returns only from SetUp; this check stops here when StartOnline
        // already failed fatally, so no window is built over a rig that did not start.
        ASSERT_FALSE(HasFatalFailure());
        // Gate members run 0 to 3 and share their array index; compressor members run 1 to 8 and
        // sit at index n-1; only the compressors get a limit meter.
        for (int i = 0; i < 4; ++i)
            Register(gates[std::size_t(i)], i, LWindowLists::Role::GateEditor, false);
        for (int n = 1; n <= 8; ++n)
            Register(comps[std::size_t(n - 1)], n, LWindowLists::Role::CompEditor, true);
        // The first reload fills every field from the model; its refresh marks are then cleared
        // and its frames forgotten, so each test starts with no marks and an empty Edits().
        main->RefreshAllWindows();
        ClearMarks();
        Forget();
    }

    // Order matters here: windows are destroyed before StopOnline, and the presenter set in SetUp
    // captures this, so it is replaced by one that fails on any dialog raised after the fixture is
    // gone.
    void TearDown() override
    {
        EndOnline();
        // Tests that expect a dialog clear dialogs after checking it, so anything still here was
        // never expected.
        for (const std::string& d : dialogs)
            ADD_FAILURE() << "unexpected exception dialog: " << d;
        for (auto& g : gates)
            g.reset();
        for (auto& c : comps)
            c.reset();
        StopOnline();
        LApplication::Instance()->SetExceptionPresenter([](const QString&, const QString& message) {
            ADD_FAILURE() << "exception dialog outside a test: " << message.toStdString();
        });
    }

    // A window made and wired as the start-up makes it.
    template <class Window>
    void Register(std::unique_ptr<Window>& slot, int member, LWindowLists::Role role, bool limit)
    {
        // Each window gets the main window as its editor owner and its member number; FormCreate
        // runs before the channel is read from Kind(), and that channel keys the opener, the stale
        // marker and both meter filters.
        slot = std::make_unique<Window>(static_cast<TfmMainEditors&>(*main), member);
        Window* raw = slot.get();
        raw->FormCreate();
        const int channel = raw->Kind().channel;
        LWindowLists& lists = LWindowLists::Get();
        // The refresh callback reloads from the global main window's model, the one
        // RefreshAllWindows walks, and the lambdas hold raw pointers to windows owned by this
        // fixture.
        lists.AddRefresh([raw] { raw->RefreshFromModel(fmMain->Model()); });
        lists.SetOpener(role, channel, [raw] { raw->Show(); });
        // The stale marker only sets needsRefresh to 1; the link-group tests read exactly this
        // flag to see which windows an edit marked.
        lists.SetStaleMarker(role, channel, [raw] { raw->needsRefresh = 1; });
        // The limit callback stays empty unless the window is a compressor and limit is set, so
        // gates get no limit meter driver; if constexpr keeps the SetLimitMeter call out of the
        // gate instantiation.
        std::function<void(int, int)> limiter;
        if constexpr (std::is_same_v<Window, LCompWindow>) {
            if (limit)
                limiter = [raw, channel](int c, int value) {
                    if (c == channel)
                        raw->SetLimitMeter(float(value));
                };
        }
        // Every registered window receives each channel's reading and acts only on its own
        // channel, so one level reply drives all twelve meters.
        lists.AddMeters(
            [raw, channel](int c, int db) {
                if (c == channel)
                    raw->SetLevelMeter(float(db));
            },
            std::move(limiter));
    }

    // Gate takes an input index 0 to 3, Comp an output number 1 to 8; Of needs the static_cast
    // because the two branches of the conditional are different window types.
    LDynamicsWindow& Gate(int input) { return *gates[std::size_t(input)]; }
    LCompWindow& Comp(int output) { return *comps[std::size_t(output - 1)]; }
    LDynamicsWindow& Of(bool comp, int member) { return comp ? static_cast<LDynamicsWindow&>(Comp(member)) : Gate(member); }

    // Clearing both arrays lets a test see only the marks that its own action set.
    void ClearMarks()
    {
        for (auto& g : gates)
            g->needsRefresh = 0;
        for (auto& c : comps)
            c->needsRefresh = 0;
    }



    // What was handed over but the level polls and keep-alives.
    std::vector<Frame> Edits() const { return EditsHanded(); }

    // Keeps only frames the processor simulator handled, dropping level polls and keep-alives, so
    // comparing Arrived() with Edits() checks that exactly what the window handed over reached the
    // processor, in order.
    std::vector<Frame> Arrived()
    {
        std::vector<Frame> out;
        for (const auto& r : server.Processor().Received())
            if (r.handled && r.code != code::CM_MCS_READ_LEVEL && r.code != code::CM_MCS_KEEP_ALIVE)
                out.push_back({r.code, r.payload});
        return out;
    }

    // ---- Settings -------------------------------------------------------------
    std::vector<int> Stored(bool comp, int channel) const
    {
        // Reads the model back in row order, the same shape as the expected vectors the tests
        // build.
        return comp ? Values(model->GetCompParams(channel)) : Values(model->GetGateParams(channel));
    }

    // Puts a record into the model (and so into the processor), then loads
    // every window from the model as the main window's reload does, which
    // sends nothing, and forgets what was sent.
    void Put(bool comp, int channel, const std::vector<int>& values, bool clearMarks = true)
    {
        // Writing the model both updates the model and, through the rig, sends the record to the
        // processor; Settle waits for that before the reload.
        if (comp)
            model->SetCompParams(channel, CompOf(values));
        else
            model->SetGateParams(channel, GateOf(values));
        Settle();
        // Marks are cleared before the reload so that, with clearMarks false, the marks left
        // afterwards are exactly the ones the reload set.
        ClearMarks();
        main->RefreshAllWindows();
        if (clearMarks)
            ClearMarks();
        Forget();
    }

    // Picks the family's frame layout so the table-driven tests can build the expected frame for
    // either window.
    Frame FrameOf(bool comp, int channel, const std::vector<int>& values) const
    {
        return comp ? CompFrame(channel, values) : GateFrame(channel, values);
    }

    // ---- The user ----------------------------------------------------------------
    static void ClickArrow(LUpDown* upDown, bool up)
    {
        // Clicks at the horizontal middle, 3 pixels from the top edge for up or from the bottom
        // edge for down, so the click lands in the matching arrow half of the up-down.
        QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, up ? 3 : upDown->height() - 3));
    }

    // Enter presses Return in the field; Leave moves the focus to the threshold slider, the other
    // way a field's entry is confirmed.
    enum class Confirm { Enter, Leave };

    // Puts a text into the emptied field, typed where the field takes every
    // character of it, else pasted; confirms it with Enter or by moving the
    // focus to the threshold slider.
    static void Type(LDynamicsWindow& w, int param, const QString& text, Confirm how)
    {
        // A NumbersOnly field drops non-digits typed from the keyboard, so texts such as "120ms"
        // or "5.5" are inserted in one piece to reach the window's conversion; plain digits are
        // typed key by key.
        LEdit* field = w.Edit(param);
        Focus(field);
        field->clear();
        bool typeable = true;
        for (QChar c : text)
            typeable = typeable && (!field->NumbersOnly() || c.isDigit());
        if (typeable)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
        if (how == Confirm::Enter)
            QTest::keyClick(field, Qt::Key_Return);
        else
            Focus(w.Slider(0));
    }

    // Reads one plotted series as plain pairs; the tests use series 0 for the transfer curve and
    // series 1 for the single marker point near the threshold.
    std::vector<std::pair<double, double>> Points(LDynamicsWindow& w, int channel) const
    {
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < w.plot->PointCount(channel); ++i)
            out.emplace_back(w.plot->Point(channel, i).x(), w.plot->Point(channel, i).y());
        return out;
    }

    // Sizes must match first (the ASSERT leaves only this helper); then each coordinate is checked
    // within 1e-4, since the curve is computed in float.
    static void ExpectPoints(const std::vector<std::pair<double, double>>& got,
                             const std::vector<std::pair<double, double>>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-4) << "point " << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-4) << "point " << i;
        }
    }

    // Gates sit at their input index, compressors at output minus one, matching the Gate and Comp
    // accessors.
    std::array<std::unique_ptr<LGateWindow>, 4> gates;
    std::array<std::unique_ptr<LCompWindow>, 8> comps;
    // Messages from the exception presenter, in order; a test that expects one checks and clears
    // it.
    std::vector<std::string> dialogs;
};

// ---- Typed texts -------------------------------------------------------------------

struct EntryCase {
    const char* text;
    std::optional<int> position; // the slider position sent; none: nothing sent
    const char* shown;           // the field's text afterwards
    const char* error = nullptr; // the exception dialog's message, shown once; the field then shows the value
};

struct FieldTable {
    const char* name;
    bool comp;
    int param;
    int start; // the stored value before each entry
    std::span<const EntryCase> cases;
};

// A time field whose slider stands at 49 (the field shows 50).
const EntryCase kAttackCases[] = {
    {"120", 119, "120"},
    {"120ms", 119, "120"},
    {"120mS", 119, "120"},
    {"00120", 119, "120"},
    {"50", {}, "50"},
    {"050", {}, "50"},
    {"50ms", {}, "50"},
    {"0", 0, "1"},
    {"5000", 998, "999"},
    {"2147483647", 998, "999"},
    {"", {}, "50"},
    {"ms", {}, "50"},
    {"abc", {}, "50"},
    {"12 ms", {}, "50"},
    {"+5", {}, "50"},
    {"1ms0", {}, "50"},
    {"10MSms", 9, "10"},
    {"5MSMS", {}, "50"},
    {"5.5", {}, "50", "''5.5'' is not a valid integer value."},
    {"5.5ms", {}, "50", "''5.5'' is not a valid integer value."},
    {".", {}, "50", "''.'' is not a valid integer value."},
    {"2147483648", {}, "50", "''2147483648'' is not a valid integer value."},
};

// A release field at 499 (500 ms).
const EntryCase kReleaseCases[] = {
    {"5", 9, "10"},       {"10", 9, "10"},     {"4000", 2999, "3000"}, {"3000ms", 2999, "3000"},
    {"1234", 1233, "1234"}, {"500", {}, "500"}, {"1,5", {}, "500"},     {"-20", {}, "500"},
    {"7.", {}, "500", "''7.'' is not a valid integer value."},
};

// A hold field at 99 (100 ms).
const EntryCase kHoldCases[] = {
    {"1000", 998, "999"}, {"999", 998, "999"}, {"9", 9, "10"},    {"250ms", 249, "250"},
    {"100", {}, "100"},   {"abc", {}, "100"},  {"10 0", {}, "100"},
    {"5.5", {}, "100", "''5.5'' is not a valid integer value."},
};

// A knee field at 0.
const EntryCase kKneeCases[] = {
    {"13", 12, "12"},   {"6", 6, "6"},      {"6ms", 6, "6"},   {"12", 12, "12"},
    {"0", {}, "0"},     {"6dB", {}, "0"},   {"-3", {}, "0"},   {"", {}, "0"},
    {"5.5", {}, "0", "''5.5'' is not a valid integer value."},
    {".", {}, "0", "''.'' is not a valid integer value."},
};

// A gate threshold at -40.0 dB (position -80).
const EntryCase kGateThresholdCases[] = {
    {"-10.7dB", -21, "-10.5dB"},
    {"-10.7", -21, "-10.5dB"},
    {"+5", 0, "+0.0dB"},
    {"10.3", 0, "+0.0dB"},
    {"-100", -180, "-90.0dB"},
    {"-90", -180, "-90.0dB"},
    {"-0.3", 0, "+0.0dB"},
    {"-.7", -1, "-0.5dB"},
    {"-40", {}, "-40.0dB"},
    {"-40.0dB", {}, "-40.0dB"},
    {"-40.4", {}, "-40.0dB"},
    {"", {}, "-40.0dB"},
    {"-", {}, "-40.0dB"},
    {".", {}, "-40.0dB"},
    {"abc", {}, "-40.0dB"},
    {"1.2.3", {}, "-40.0dB"},
    {"--5", {}, "-40.0dB"},
    {"5.", {}, "-40.0dB"},
    {"-10 dB", {}, "-40.0dB"},
    {"5-", {}, "-40.0dB", "'5-' is not a valid floating point value."},
    {"+", {}, "-40.0dB", "'+' is not a valid floating point value."},
    {"3.-", {}, "-40.0dB", "''-'' is not a valid integer value."},
};

// A gate threshold at its top, 0 dB: a positive entry writes 10, which the
// slider brings back to 0, and is sent once more.
const EntryCase kGateThresholdTopCases[] = {
    {"+5", 0, "+0.0dB"},
    {"0", {}, "+0.0dB"},
    {"20", 0, "+0.0dB"},
};

// A compressor threshold at -90.0 dB.
const EntryCase kCompThresholdCases[] = {
    {"-10.7dB", -21, "-10.5dB"},
    {"10.3", 20, "+10.0dB"},
    {"10.5", 21, "+10.5dB"},
    {"10.59", 21, "+10.5dB"},
    {"10.9", 21, "+10.5dB"},
    {"-0.3", 0, "+0.0dB"},
    {".3", 0, "+0.0dB"},
    {".7", 1, "+0.5dB"},
    {"-.7", -1, "-0.5dB"},
    {"35", 40, "+20.0dB"},
    {"20DB", 40, "+20.0dB"},
    {"5.5", 11, "+5.5dB"},
    {"+5.3", 10, "+5.0dB"},
    {"-5.3Db", -10, "-5.0dB"},
    {"-10.55", -21, "-10.5dB"},
    {"-100", {}, "-90.0dB"},
    {"-90db", {}, "-90.0dB"},
    {"", {}, "-90.0dB"},
    {"-", {}, "-90.0dB"},
    {"abc", {}, "-90.0dB"},
    {"1.2.3", {}, "-90.0dB"},
    {"5.", {}, "-90.0dB"},
    {"-10 dB", {}, "-90.0dB"},
    {"5-", {}, "-90.0dB", "'5-' is not a valid floating point value."},
    {"1+2", {}, "-90.0dB", "'1+2' is not a valid floating point value."},
    {"+-5", {}, "-90.0dB", "'+-5' is not a valid floating point value."},
    {"++5", {}, "-90.0dB", "'++5' is not a valid floating point value."},
    {"5.5-", {}, "-90.0dB", "'5.5-' is not a valid floating point value."},
};

// A ratio at index 0 ("1.0").
const EntryCase kRatioCases[] = {
    {"4", 9, "4.0"},        {"4.2", 10, "5.0"},    {"1.05", 1, "1.1"},     {"0.5", {}, "1.0"},
    {"0", {}, "1.0"},       {"20", 14, "20.0"},    {"20.05", 15, "Limit"}, {"20.1", 15, "Limit"},
    {"21", 15, "Limit"},    {"1:25", 15, "Limit"}, {"1:4", 9, "4.0"},      {"4dB", 9, "4.0"},
    {"4:1", {}, "1.0"},     {"2:1", {}, "1.0"},    {"1:", {}, "1.0"},      {"4.", {}, "1.0"},
    {"Limit", {}, "1.0"},   {"", {}, "1.0"},       {":", {}, "1.0"},       {"1.2.3", {}, "1.0"},
    {"11:4", {}, "1.0", "':4' is not a valid floating point value."},
    {"1.5:4", {}, "1.0", "'5:4' is not a valid floating point value."},
    {"1:4dB", {}, "1.0", "'4dB' is not a valid floating point value."},
};

// A ratio at index 9 ("4.0"): entering the same index sends nothing.
const EntryCase kRatioAtFourCases[] = {
    {"4", {}, "4.0"},
    {"1:4", {}, "4.0"},
    {"3.9", {}, "4.0"},
    {"3.4", 8, "3.5"},
};

// A ratio at "Limit": the word itself is no entry; a ratio above the table
// writes past the slider's end, which the slider brings back to 15 and so
// sends once more; 20.1 names index 15 itself and sends nothing.
const EntryCase kRatioAtLimitCases[] = {
    {"Limit", {}, "Limit"},
    {"25", 15, "Limit"},
    {"20.1", {}, "Limit"},
    {"20", 14, "20.0"},
};

// Each row names a field and the stored value it starts from before every entry: 49 shows "50",
// 499 shows "500", 100 is -40.0dB and 180 is the gate's top at +0.0dB. The attack and release case
// tables are shared by both families.
const FieldTable kFieldTables[] = {
    {"GateAttack", false, kGateAttack, 49, kAttackCases},
    {"GateRelease", false, kGateRelease, 499, kReleaseCases},
    {"GateHold", false, kGateHold, 99, kHoldCases},
    {"GateThreshold", false, kGateThreshold, 100, kGateThresholdCases},
    {"GateThresholdAtTop", false, kGateThreshold, 180, kGateThresholdTopCases},
    {"CompAttack", true, kCompAttack, 49, kAttackCases},
    {"CompRelease", true, kCompRelease, 499, kReleaseCases},
    {"CompKnee", true, kCompKnee, 0, kKneeCases},
    {"CompThreshold", true, kCompThreshold, 0, kCompThresholdCases},
    {"CompRatio", true, kCompRatio, 0, kRatioCases},
    {"CompRatioAtFour", true, kCompRatio, 9, kRatioAtFourCases},
    {"CompRatioAtLimit", true, kCompRatio, 15, kRatioAtLimitCases},
};

// Lets gtest print a parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FieldTable& t, std::ostream* out) { *out << t.name; }

class DynamicsEntryTest : public DynamicsTest, public ::testing::WithParamInterface<FieldTable> {};

// Every case runs twice, once confirmed with Enter and once by leaving, each time from a freshly
// Put record so one case cannot leak into the next.
TEST_P(DynamicsEntryTest, TypedTextsAreSentAndShownOrRefused)
{
    const FieldTable& t = GetParam();
    // Input B's gate, output 3's compressor.
    const int member = t.comp ? 3 : 1;
    // Compressor member 3 is Comp(3), gate member 1 is Gate(1); the channel is read from the
    // window rather than assumed.
    LDynamicsWindow& w = Of(t.comp, member);
    const int ch = w.channel;
    ShowActive(w);
    // The record for each case is the factory default with only the tested row set to the table's
    // start.
    std::vector<int> start = t.comp ? kCompDefault : kGateDefault;
    start[std::size_t(t.param)] = t.start;
    for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
        for (const EntryCase& c : t.cases) {
            SCOPED_TRACE(std::string("'") + c.text + (how == Confirm::Enter ? "' Enter" : "' leaving"));
            Put(t.comp, ch, start);
            // The focus moves to the slider before Forget, so whatever leaving the previous field
            // sent is discarded and only this entry's frames are counted.
            Focus(w.Slider(0));
            Forget();
            Type(w, t.param, QString::fromLatin1(c.text), how);
            std::vector<int> expected = start;
            std::vector<Frame> frames;
            // A sent entry goes out as the whole record with only the edited row changed; "120" in
            // GateAttack becomes position 119, so the expected gate frame carries attack 119.
            if (c.position) {
                expected[std::size_t(t.param)] = StoredOf(t.param, *c.position);
                frames.push_back(FrameOf(t.comp, ch, expected));
            }
            EXPECT_EQ(Edits(), frames);
            const QString shown = w.Edit(t.param)->text();
            EXPECT_EQ(shown, QString::fromLatin1(c.shown));
            // The slider is checked only when something was sent; otherwise the field's text and
            // the stored record already show that nothing moved.
            if (c.position) {
                EXPECT_EQ(w.Slider(t.param)->Position(), *c.position);
            }
            EXPECT_EQ(Stored(t.comp, ch), expected);
            // The message is shown exactly once; re-entering and leaving the field must neither
            // raise it again nor send, proving the field now holds a convertible value.
            if (c.error) {
                EXPECT_EQ(dialogs, std::vector<std::string>{c.error});
                dialogs.clear();
                // The field holds a true value: going into it and leaving
                // it again shows no box and sends nothing.
                Focus(w.Edit(t.param));
                Focus(w.Slider(0));
                EXPECT_TRUE(dialogs.empty());
                EXPECT_EQ(w.Edit(t.param)->text(), QString::fromLatin1(c.shown));
                EXPECT_EQ(Edits(), frames);
            }
            // After the transport settles, the processor must have received the same frames the
            // window handed over.
            Settle();
            EXPECT_EQ(Arrived(), frames);
        }
    }
    Put(t.comp, ch, start); // the field holds a valid text again before the window goes
}

// Test names carry the table name, such as
// Fields/DynamicsEntryTest.TypedTextsAreSentAndShownOrRefused/GateAttack.
INSTANTIATE_TEST_SUITE_P(Fields, DynamicsEntryTest, ::testing::ValuesIn(kFieldTables),
                         [](const ::testing::TestParamInfo<FieldTable>& info) { return std::string(info.param.name); });

// A text that is no number shows the conversion's message once and the
// field the value again; leaving the field after that shows nothing, and
// the next valid entry in the same field works as usual.
TEST_F(DynamicsTest, AFailingConversionLeavesTheWindowUsable)
{
    // Each row is a refused text with its message, the field's text after the message (the factory
    // value, so "1" for a gate attack of 0 and "+20.0dB" for a compressor threshold of 220), then
    // a valid entry with its position and its shown text.
    const struct {
        bool comp;
        int param;
        const char* bad;
        const char* message;
        const char* value; // the field's text after the message
        const char* good;
        int position;
        const char* shown;
    } cases[] = {
        {false, kGateAttack, "5.5", "''5.5'' is not a valid integer value.", "1", "120", 119, "120"},
        {false, kGateHold, "5.5", "''5.5'' is not a valid integer value.", "100", "250", 249, "250"},
        {false, kGateThreshold, "5-", "'5-' is not a valid floating point value.", "-90.0dB", "-10.7", -21,
         "-10.5dB"},
        {false, kGateThreshold, "+", "'+' is not a valid floating point value.", "-90.0dB", "-10.7", -21, "-10.5dB"},
        {true, kCompAttack, "5.5", "''5.5'' is not a valid integer value.", "50", "120", 119, "120"},
        {true, kCompKnee, "5.5", "''5.5'' is not a valid integer value.", "0", "6", 6, "6"},
        {true, kCompThreshold, "5-", "'5-' is not a valid floating point value.", "+20.0dB", "-10.7dB", -21,
         "-10.5dB"},
        {true, kCompRatio, "11:4", "':4' is not a valid floating point value.", "1.0", "4", 9, "4.0"},
    };
    for (const auto& c : cases) {
        for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
            SCOPED_TRACE(std::string(c.comp ? "compressor " : "gate ") + c.bad + " then " + c.good);
            // Compressor output 6 and gate input 2; Put resets the record on each pass, so the
            // Enter and Leave runs start alike.
            LDynamicsWindow& w = Of(c.comp, c.comp ? 6 : 2);
            const int ch = w.channel;
            const std::vector<int> start = c.comp ? kCompDefault : kGateDefault;
            Put(c.comp, ch, start);
            ShowActive(w);
            Focus(w.Slider(0));
            Forget();
            // The curve is captured before the bad entry so the test can show that a refused
            // conversion redraws nothing.
            const auto curve = Points(w, 0);
            Type(w, c.param, QString::fromLatin1(c.bad), how);
            EXPECT_EQ(dialogs, std::vector<std::string>{c.message});
            dialogs.clear();
            EXPECT_EQ(w.Edit(c.param)->text(), QString::fromLatin1(c.value));
            EXPECT_TRUE(Edits().empty());
            EXPECT_EQ(Points(w, 0), curve);
            // busy must be back at 0 after the failure, or the next edit in this window could be
            // ignored.
            EXPECT_EQ(w.busy, 0);
            // Entering and leaving twice more must raise no further dialog and send nothing.
            for (int again = 0; again < 2; ++again) {
                Focus(w.Edit(c.param));
                Focus(w.Slider(0));
            }
            EXPECT_TRUE(dialogs.empty());
            EXPECT_TRUE(Edits().empty());

            // The next valid entry must work as usual: one frame with the whole record, the field
            // showing the rounded value and the model updated.
            Type(w, c.param, QString::fromLatin1(c.good), Confirm::Enter);
            std::vector<int> expected = start;
            expected[std::size_t(c.param)] = StoredOf(c.param, c.position);
            EXPECT_EQ(Edits(), std::vector<Frame>{FrameOf(c.comp, ch, expected)});
            EXPECT_EQ(w.Edit(c.param)->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(Stored(c.comp, ch), expected);
            EXPECT_TRUE(dialogs.empty());
            Settle();
        }
    }
}

// With the application's own exception box, which takes the focus while it
// is open: "5-" in a compressor threshold and "+" in a gate threshold show
// the box once; after OK the field shows the window's value, and leaving it
// again, however often, shows no box. Nothing is sent.
TEST_F(DynamicsTest, TheRealBoxComesOnceAndTheFieldShowsTheValue)
{
    // This presenter records the message and then shows the application's real modal box, so the
    // focus changes the box causes happen as they do for a user.
    std::vector<std::string> boxes;
    LApplication::Instance()->SetExceptionPresenter([&boxes](const QString& title, const QString& message) {
        boxes.push_back(message.toStdString());
        LApplication::ShowExceptionBox(title, message);
    });
    // Every 10 ms the timer clicks OK on a visible modal QMessageBox, standing in for the user.
    QTimer user; // clicks OK on the box, as the user does
    QObject::connect(&user, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible())
            box->button(QMessageBox::Ok)->click();
    });
    user.start(10);
    const struct {
        bool comp;
        int param;
        const char* typed;
        const char* message;
        const char* value;
    } cases[] = {
        {true, kCompThreshold, "5-", "'5-' is not a valid floating point value.", "-30.0dB"},
        {false, kGateThreshold, "+", "'+' is not a valid floating point value.", "-30.0dB"},
    };
    for (const auto& c : cases) {
        for (Confirm how : {Confirm::Enter, Confirm::Leave}) {
            SCOPED_TRACE(std::string(c.comp ? "compressor " : "gate ") + c.typed +
                         (how == Confirm::Enter ? ", Enter" : ", leaving"));
            LDynamicsWindow& w = Of(c.comp, c.comp ? 4 : 1);
            std::vector<int> start = c.comp ? kCompDefault : kGateDefault;
            // Position -60 is stored as 120, so both thresholds start at -30.0dB, the text
            // expected after the box closes.
            start[std::size_t(c.param)] = StoredOf(c.param, -60); // -30 dB
            Put(c.comp, w.channel, start);
            ShowActive(w);
            Focus(w.Slider(0));
            Forget();
            boxes.clear();
            LEdit* field = w.Edit(c.param);
            Focus(field);
            field->clear();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            if (how == Confirm::Enter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                w.Slider(0)->setFocus(Qt::TabFocusReason); // the box opens and takes the activation
            EXPECT_EQ(boxes, std::vector<std::string>{c.message});
            // Waits until no modal widget is open, so the box has been answered before the field
            // is checked.
            ASSERT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.value));
            ShowActive(w); // the window is the active one again, as the user brings it back
            // Three rounds of entering and leaving must add no second box; boxes still holds
            // exactly the one message.
            for (int again = 0; again < 3; ++again) {
                Focus(field);
                Focus(w.Slider(0));
            }
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(field->text(), QString::fromLatin1(c.value));
            // The slider must stay at -60, the model keeps its start record, and nothing is handed
            // over or arrives.
            EXPECT_EQ(w.Slider(c.param)->Position(), -60);
            EXPECT_EQ(Stored(c.comp, w.channel), start);
            EXPECT_TRUE(Edits().empty());
            Settle();
            EXPECT_TRUE(Arrived().empty());
        }
    }
}

// Enter and then leaving the field sends the value once; leaving a field
// that was not edited sends nothing.
TEST_F(DynamicsTest, EnterThenLeavingSendsOnce)
{
    // Runs on gate input 3 and compressor output 8 with their attack rows.
    for (bool comp : {false, true}) {
        SCOPED_TRACE(comp ? "compressor" : "gate");
        LDynamicsWindow& w = Of(comp, comp ? 8 : 3);
        const int param = comp ? kCompAttack : kGateAttack;
        ShowActive(w);
        Focus(w.Slider(0));
        Forget();
        // Entering and leaving a field that was not edited sends nothing.
        Focus(w.Edit(param));
        Focus(w.Slider(0));
        EXPECT_TRUE(Edits().empty());
        std::vector<int> expected = comp ? kCompDefault : kGateDefault;
        // Rewritten plain, without the refresh's padding.
        EXPECT_EQ(w.Edit(param)->text(), QString::number(expected[std::size_t(param)] + 1));
        // "77" is stored as 76, one below the shown value; leaving the field after Enter must not
        // send that record again.
        Type(w, param, QStringLiteral("77"), Confirm::Enter);
        Focus(w.Slider(0));
        expected[std::size_t(param)] = 76;
        EXPECT_EQ(Edits(), std::vector<Frame>{FrameOf(comp, w.channel, expected)});
        EXPECT_EQ(w.Edit(param)->text(), QStringLiteral("77"));
        Settle();
    }
}

// ---- Up-downs ---------------------------------------------------------------------------

TEST_F(DynamicsTest, UpDownsStepWithinTheirLimitsAndSendEveryClick)
{
    // The reload pads time fields to three characters ("  1", " 50") and leaves knee and ratio
    // unpadded. Each click sends one frame even at a limit, where the value stays: attack 0 down,
    // release 9 down, release 2999 up, hold 998 up, knee 12 up and ratio 15 up.
    const struct {
        bool comp;
        int param;
        int start;
        const char* refreshed; // the field after the reload
        bool up;
        int position; // after the click
        const char* shown;
    } cases[] = {
        {false, kGateAttack, 0, "  1", true, 1, "2"},
        {false, kGateAttack, 0, "  1", false, 0, "1"},
        {false, kGateAttack, 49, " 50", true, 50, "51"},
        {false, kGateRelease, 9, " 10", false, 9, "10"},
        {false, kGateRelease, 2999, "3000", true, 2999, "3000"},
        {false, kGateHold, 998, "999", true, 998, "999"},
        {false, kGateHold, 998, "999", false, 997, "998"},
        {true, kCompAttack, 49, " 50", true, 50, "51"},
        {true, kCompAttack, 998, "999", true, 998, "999"},
        {true, kCompRelease, 9, " 10", false, 9, "10"},
        {true, kCompKnee, 0, "0", false, 0, "0"},
        {true, kCompKnee, 0, "0", true, 1, "1"},
        {true, kCompKnee, 12, "12", true, 12, "12"},
        {true, kCompRatio, 15, "Limit", true, 15, "Limit"},
        {true, kCompRatio, 14, "20.0", true, 15, "Limit"},
        {true, kCompRatio, 0, "1.0", false, 0, "1.0"},
        {true, kCompRatio, 9, "4.0", false, 8, "3.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comp ? "compressor " : "gate ") + std::to_string(c.param) + " at " +
                     std::to_string(c.start) + (c.up ? " up" : " down"));
        // Compressor output 2 and gate input 3 are used for every row.
        LDynamicsWindow& w = Of(c.comp, c.comp ? 2 : 3);
        const int ch = w.channel;
        std::vector<int> start = c.comp ? kCompDefault : kGateDefault;
        start[std::size_t(c.param)] = c.start;
        Put(c.comp, ch, start);
        ShowActive(w);
        EXPECT_EQ(w.Edit(c.param)->text(), QString::fromLatin1(c.refreshed));
        ClickArrow(w.UpDown(c.param), c.up);
        std::vector<int> expected = start;
        expected[std::size_t(c.param)] = c.position;
        EXPECT_EQ(Edits(), std::vector<Frame>{FrameOf(c.comp, ch, expected)});
        EXPECT_EQ(w.Slider(c.param)->Position(), c.position);
        EXPECT_EQ(w.Edit(c.param)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Stored(c.comp, ch), expected);
        EXPECT_EQ(w.needsRefresh, 1); // its own link group holds it
        EXPECT_EQ(w.busy, 0);
        // For knee and ratio the curve is checked at once; its threshold argument 20 is the
        // default's stored 220, that is position 40 at 0.5 dB per step.
        if (c.comp && (c.param == kCompKnee || c.param == kCompRatio)) { // the curve follows at once
            EXPECT_EQ(Points(w, 0), (std::vector<std::pair<double, double>>(LCompWindow::CurvePoints(
                                        20.0f, float(expected[kCompKnee]), expected[kCompRatio]))));
        }
        Settle();
    }
}

// A step whose send fails still leaves the window free for the next step.
TEST_F(DynamicsTest, AFailedStepClearsBusy)
{
    // failNextEdit makes the next edit fail; the click then shows "transport gone.", hands over no
    // frame and must still leave busy at 0.
    for (bool comp : {false, true}) {
        SCOPED_TRACE(comp ? "compressor" : "gate");
        LDynamicsWindow& w = Of(comp, comp ? 5 : 1);
        const int param = comp ? kCompRelease : kGateRelease;
        ShowActive(w);
        Forget();
        main->failNextEdit = true;
        ClickArrow(w.UpDown(param), true);
        EXPECT_EQ(dialogs, std::vector<std::string>{"transport gone."});
        dialogs.clear();
        EXPECT_EQ(w.busy, 0);
        EXPECT_TRUE(Edits().empty());
        // The next step goes out with the whole record, the first step's
        // value included.
        ClickArrow(w.UpDown(param), true);
        // Both clicks count: the default release 499 becomes 501 in the second frame, and the
        // field shows 502.
        std::vector<int> expected = comp ? kCompDefault : kGateDefault;
        expected[std::size_t(param)] += 2;
        EXPECT_EQ(Edits(), std::vector<Frame>{FrameOf(comp, w.channel, expected)});
        EXPECT_EQ(w.Edit(param)->text(), QString::number(expected[std::size_t(param)] + 1));
        Settle();
    }
}

// ---- The threshold slider ---------------------------------------------------------------

TEST_F(DynamicsTest, TheThresholdSliderSendsWritesTheFieldAndRedraws)
{
    // The keys step the threshold: Up and Down by one position, PageUp and PageDown by six (gate
    // -80 down to -86, compressor -180 up to -174), End to the top. A slider already at its top
    // does not move and sends nothing.
    const struct {
        bool comp;
        int start; // stored
        Qt::Key key;
        std::optional<int> position; // none: it did not move
        const char* shown;
    } cases[] = {
        {false, 100, Qt::Key_Up, -79, "-39.5dB"},   {false, 100, Qt::Key_PageDown, -86, "-43.0dB"},
        {false, 180, Qt::Key_Up, {}, "+0.0dB"},     {false, 0, Qt::Key_End, 0, "+0.0dB"},
        {true, 0, Qt::Key_PageUp, -174, "-87.0dB"}, {true, 0, Qt::Key_End, 40, "+20.0dB"},
        {true, 220, Qt::Key_Up, {}, "+20.0dB"},     {true, 140, Qt::Key_Down, -41, "-20.5dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comp ? "compressor " : "gate ") + std::to_string(c.start) + " key " +
                     std::to_string(int(c.key)));
        LDynamicsWindow& w = Of(c.comp, c.comp ? 7 : 0);
        const int ch = w.channel;
        std::vector<int> start = c.comp ? kCompDefault : kGateDefault;
        // A ratio of index 9 and a knee of 4 give the compressor curve a bend, so a threshold
        // change visibly moves it.
        if (c.comp) { // a ratio and knee that shape the curve
            start[kCompRatio] = 9;
            start[kCompKnee] = 4;
        }
        start[0] = c.start;
        Put(c.comp, ch, start);
        ShowActive(w);
        Focus(w.Slider(0));
        QTest::keyClick(w.Slider(0), c.key);
        std::vector<int> expected = start;
        std::vector<Frame> frames;
        if (c.position) {
            expected[0] = *c.position + 180;
            frames.push_back(FrameOf(c.comp, ch, expected));
        }
        EXPECT_EQ(Edits(), frames);
        EXPECT_EQ(w.Edit(0)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(Stored(c.comp, ch), expected);
        // The threshold in dB is half the slider position, so stored 100 gives position -80 and
        // -40 dB.
        const double t = (expected[0] - 180) * 0.5;
        if (c.comp)
            ExpectPoints(Points(w, 0), LCompWindow::CurvePoints(float(t), 4.0f, 9));
        else
            ExpectPoints(Points(w, 0), {{20, 20}, {t, t}, {t, -100}});
        // The marker point sits 0.2 right of and 0.4 below the threshold on the diagonal, for both
        // families.
        ExpectPoints(Points(w, 1), {{t + 0.2, t - 0.4}});
        Settle();
    }
}

// ---- Link groups ----------------------------------------------------------------------

TEST_F(DynamicsTest, AGateEditReachesItsLinkGroupAndTheOtherWindowReloadsOnActivation)
{
    // Inputs A and C linked.
    model->SetLinkMask(0, 0x5);
    // Mask 0x5 has bits 0 and 2 set, and the same mask is written for both channels it names,
    // input A's and input C's.
    model->SetLinkMask(2, 0x5);
    Settle();
    Forget();
    ClearMarks();
    ShowActive(Gate(0));
    // Only channel 0's record is handed over, yet the model holds the new attack for channel 2 as
    // well, and both windows of the group are marked.
    Type(Gate(0), kGateAttack, QStringLiteral("120"), Confirm::Enter);
    std::vector<int> expected = kGateDefault;
    expected[kGateAttack] = 119;
    EXPECT_EQ(Edits(), std::vector<Frame>{GateFrame(0, expected)});
    EXPECT_EQ(Stored(false, 0), expected);
    EXPECT_EQ(Stored(false, 2), expected);
    EXPECT_EQ(Stored(false, 1), kGateDefault);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Gate(i).needsRefresh, i == 0 || i == 2 ? 1 : 0) << i;
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Comp(n).needsRefresh, 0) << n;
    Settle();
    Forget();

    // Input C shows the edit when activated; its moved slider sends C's
    // (same) record once and marks the group again.
    EXPECT_EQ(Gate(2).Edit(kGateAttack)->text(), QStringLiteral("  1"));
    // On activation input C reloads; its attack slider moves to 119, and that move sends C's own
    // record, identical in content, once, and marks the group again.
    ShowActive(Gate(2));
    EXPECT_EQ(Gate(2).needsRefresh, 1);
    EXPECT_EQ(Gate(2).Edit(kGateAttack)->text(), QStringLiteral("120"));
    EXPECT_EQ(Gate(2).Slider(kGateAttack)->Position(), 119);
    EXPECT_EQ(Edits(), std::vector<Frame>{GateFrame(2, expected)});
    Settle();
    Forget();

    // The next activations find every slider equal to the model.
    ShowActive(Gate(0));
    // Once every slider equals the model, activation leaves the marks at 0 and sends nothing.
    EXPECT_EQ(Gate(0).needsRefresh, 0);
    ShowActive(Gate(2));
    EXPECT_EQ(Gate(2).needsRefresh, 0);
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(Gate(0).Edit(kGateAttack)->text(), QStringLiteral("120"));
}

// The same mask goes to channels 5, 8 and 9, so outputs 2, 5 and 6 form one group; the edits are
// made in output 5, channel 8.
TEST_F(DynamicsTest, ACompressorEditReachesItsLinkGroupAndTheOthersReloadOnActivation)
{
    // Outputs 2, 5 and 6 (channels 5, 8, 9) linked.
    for (int ch : {5, 8, 9})
        model->SetLinkMask(ch, 0x32);
    Settle();
    Forget();
    ClearMarks();
    ShowActive(Comp(5));
    // "-10" lands on position -20, stored as 160; "4" selects ratio index 9; each entry sends the
    // full record, so two frames go out.
    Type(Comp(5), kCompThreshold, QStringLiteral("-10"), Confirm::Enter);
    Type(Comp(5), kCompRatio, QStringLiteral("4"), Confirm::Enter);
    std::vector<int> afterThreshold = kCompDefault;
    afterThreshold[kCompThreshold] = 160;
    std::vector<int> expected = afterThreshold;
    expected[kCompRatio] = 9;
    EXPECT_EQ(Edits(), (std::vector<Frame>{CompFrame(8, afterThreshold), CompFrame(8, expected)}));
    // Output n sits on channel n+3; only the linked channels hold the new record and are marked.
    for (int ch = 4; ch < 12; ++ch) {
        const bool linked = ch == 5 || ch == 8 || ch == 9;
        EXPECT_EQ(Stored(true, ch), linked ? expected : kCompDefault) << ch;
        EXPECT_EQ(Comp(ch - 3).needsRefresh, linked ? 1 : 0) << ch;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Gate(i).needsRefresh, 0) << i;
    Settle();
    Forget();

    // Output 2 reloads: the threshold and ratio sliders move, one record
    // each, in that order, for its own channel.
    ShowActive(Comp(2));
    EXPECT_EQ(Comp(2).Edit(kCompThreshold)->text(), QStringLiteral("-10.0dB"));
    EXPECT_EQ(Comp(2).Edit(kCompRatio)->text(), QStringLiteral("4.0"));
    // With threshold -10, ratio 4.0 and knee 0, the curve above the threshold rises at a quarter
    // slope: at input +20 the output is -10 + 30 / 4 = -2.5.
    ExpectPoints(Points(Comp(2), 0), {{20, -2.5}, {-10, -10}, {-10, -10}, {-100, -100}});
    // Each of the two moved sliders sends channel 5's full record, which already holds both new
    // values, so the two frames are identical.
    EXPECT_EQ(Edits(), (std::vector<Frame>{CompFrame(5, expected), CompFrame(5, expected)}));
    Settle();
    Forget();
    ShowActive(Comp(6));
    EXPECT_EQ(Comp(6).Edit(kCompRatio)->text(), QStringLiteral("4.0"));
    Settle();
    Forget();
    for (int output : {2, 5, 6}) {
        ShowActive(Comp(output));
        EXPECT_EQ(Comp(output).needsRefresh, 0) << output;
    }
    EXPECT_TRUE(Edits().empty());
}

// ---- The transfer curve ------------------------------------------------------------------

TEST_F(DynamicsTest, TheCompressorCurveFollowsThresholdKneeAndRatio)
{
    using Points4 = std::vector<std::pair<double, double>>;
    // Each curve has four points: the +20 input edge, the knee's upper and lower ends at threshold
    // plus and minus the knee, and (-100, -100). Above the knee the slope is 1 over the ratio;
    // threshold 140 (-20 dB) with ratio index 9 (4.0) and knee 0 gives (20, -20 + 40 / 4) = (20,
    // -10). At the limiter index the upper knee stays at the threshold, as in (-6, -10).
    const struct {
        int threshold; // stored (position + 180)
        int ratio;
        int knee;
        Points4 curve;
    } cases[] = {
        {220, 0, 0, {{20, 20}, {20, 20}, {20, 20}, {-100, -100}}},
        {0, 0, 0, {{20, 20}, {-90, -90}, {-90, -90}, {-100, -100}}},
        {120, 0, 5, {{20, 20}, {-25, -25}, {-35, -35}, {-100, -100}}},
        {140, 14, 6, {{20, -18}, {-14, -19.7}, {-26, -26}, {-100, -100}}},
        {160, 15, 4, {{20, -10}, {-6, -10}, {-14, -14}, {-100, -100}}},
        {140, 9, 0, {{20, -10}, {-20, -20}, {-20, -20}, {-100, -100}}},
        {180, 12, 2, {{20, 2.5}, {2, 0.25}, {-2, -2}, {-100, -100}}},
        // The knee reaching the +20 dB input edge exactly: drawn as it is.
        {200, 9, 10, {{20, 12.5}, {20, 12.5}, {0, 0}, {-100, -100}}},
        // Past the edge: the curve ends at the edge, on the knee's line.
        {220, 0, 12, {{20, 20}, {20, 20}, {8, 8}, {-100, -100}}},
        {220, 9, 12, {{20, 15.5}, {20, 15.5}, {8, 8}, {-100, -100}}},
        {220, 15, 12, {{20, 14}, {20, 14}, {8, 8}, {-100, -100}}},
        {210, 14, 8, {{20, 13.825}, {20, 13.825}, {7, 7}, {-100, -100}}},
        // A stored ratio index above the table is drawn as the limiter.
        {160, 20, 4, {{20, -10}, {-6, -10}, {-14, -14}, {-100, -100}}},
    };
    // Compressor output 4 is reused for every case; Put reloads it from the model each time.
    LCompWindow& w = Comp(4);
    for (const auto& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " ratio " + std::to_string(c.ratio) + " knee " +
                     std::to_string(c.knee));
        Put(true, w.channel, {c.threshold, c.ratio, c.knee, 49, 499});
        ExpectPoints(Points(w, 0), c.curve);
        // The marker sits 0.2 right of and 0.4 below the threshold, whatever the ratio and knee.
        const double t = (c.threshold - 180) * 0.5;
        ExpectPoints(Points(w, 1), {{t + 0.2, t - 0.4}});
        // The static CurvePoints must give the same points, so what the window plots is exactly
        // that function's result for its threshold, knee and ratio.
        ExpectPoints(LCompWindow::CurvePoints(float(t), float(c.knee), c.ratio), c.curve);
    }
}

// The gate curve keeps three points: the +20 edge, the threshold on the diagonal and the drop to
// -100; stored 179 is position -1, shown as "-0.5dB".
TEST_F(DynamicsTest, TheGateCurveDropsAtTheThreshold)
{
    const struct {
        int threshold;
        const char* shown;
        double t;
    } cases[] = {{0, "-90.0dB", -90}, {180, "+0.0dB", 0}, {100, "-40.0dB", -40}, {179, "-0.5dB", -0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Put(false, 3, {c.threshold, 0, 99, 99});
        EXPECT_EQ(Gate(3).Edit(kGateThreshold)->text(), QString::fromLatin1(c.shown));
        ExpectPoints(Points(Gate(3), 0), {{20, 20}, {c.t, c.t}, {c.t, -100}});
        ExpectPoints(Points(Gate(3), 1), {{c.t + 0.2, c.t - 0.4}});
    }
}

// A typed knee or ratio redraws the curve, also when the entry changed
// nothing; a knee that the conversion refuses does not.
TEST_F(DynamicsTest, KneeAndRatioEntriesRedrawTheCurve)
{
    // The record is Put after the window is shown, so its fields, sliders and curve start from
    // threshold -20, knee 6 and ratio index 9.
    LCompWindow& w = Comp(1);
    const int ch = w.channel;
    ShowActive(w);
    Put(true, ch, {140, 9, 6, 49, 499});
    // The expected picture: stored 140 is -20 dB, with knee 6 and ratio index 9.
    const auto drawn = LCompWindow::CurvePoints(-20.0f, 6.0f, 9);
    const struct {
        int param;
        const char* text;
        bool redrawn;
    } cases[] = {
        {kCompKnee, "6", true}, {kCompKnee, "6dB", true}, {kCompKnee, "5.5", false},
        {kCompRatio, "4", true}, {kCompRatio, "4:1", true}, {kCompRatio, "11:4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Focus(w.Slider(0));
        // The curve's points are deleted before each entry, so a redraw shows up even when the
        // entry leaves the values unchanged.
        w.plot->DeletePoints(0, w.plot->PointCount(0));
        Type(w, c.param, QString::fromLatin1(c.text), Confirm::Enter);
        if (c.redrawn) {
            ExpectPoints(Points(w, 0), drawn);
        } else {
            EXPECT_EQ(w.plot->PointCount(0), 0);
            EXPECT_EQ(dialogs.size(), 1u);
            dialogs.clear();
        }
        // Every valid entry here repeats the stored value and sends nothing; a refused one shows
        // one dialog and leaves the curve empty.
        EXPECT_TRUE(Edits().empty());
        // The reload refills the field and redraws the curve before the next case; Forget drops
        // anything it handed over.
        w.RefreshFromModel(*model);
        Forget();
    }
}

// ---- Stored values beyond the sliders ---------------------------------------------

TEST_F(DynamicsTest, AStoredRatioAboveTheTableShowsLimit)
{
    LCompWindow& w = Comp(8);
    const int ch = w.channel;
    const std::vector<int> stored{160, 20, 4, 49, 499};
    Put(true, ch, stored, false); // the main window's reload: nothing sent, the model keeps 20
    EXPECT_EQ(w.Edit(kCompRatio)->text(), QStringLiteral("Limit"));
    // The reload clamps the slider to its top, 15, while the model keeps 20 and the curve is drawn
    // as the limiter.
    EXPECT_EQ(w.Slider(kCompRatio)->Position(), 15);
    EXPECT_EQ(Stored(true, ch), stored);
    ExpectPoints(Points(w, 0), {{20, -10}, {-6, -10}, {-14, -14}, {-100, -100}});
    // Because the clamped slider differs from the stored value, the reload leaves the window
    // marked.
    EXPECT_EQ(w.needsRefresh, 1);
    // Activated, the window hands the slider's 15 on to the model.
    ShowActive(w);
    std::vector<int> limited = stored;
    limited[kCompRatio] = 15;
    EXPECT_EQ(Edits(), std::vector<Frame>{CompFrame(ch, limited)});
    EXPECT_EQ(w.Edit(kCompRatio)->text(), QStringLiteral("Limit"));
    EXPECT_EQ(Stored(true, ch), limited);
}

TEST_F(DynamicsTest, AStoredTimeBeyondItsSliderIsShownAndLimitedOnActivation)
{
    // Gate input 2 with a stored attack of 1200: the slider clamps to 998, the field shows the
    // stored value plus one, and nothing is sent until activation.
    LGateWindow& w = *gates[2];
    const std::vector<int> stored{0, 1200, 99, 99};
    Put(false, 2, stored, false);
    EXPECT_EQ(w.Slider(kGateAttack)->Position(), 998);
    EXPECT_EQ(w.Edit(kGateAttack)->text(), QStringLiteral("1201"));
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(Stored(false, 2), stored);
    ShowActive(w);
    std::vector<int> limited = stored;
    // Activation sends the clamped 998 for channel 2; the field keeps "1201", the value the reload
    // read.
    limited[kGateAttack] = 998;
    EXPECT_EQ(Edits(), std::vector<Frame>{GateFrame(2, limited)});
    EXPECT_EQ(w.Edit(kGateAttack)->text(), QStringLiteral("1201")); // the stored value read by the reload
    EXPECT_EQ(Stored(false, 2), limited);
}

// ---- Reloads -----------------------------------------------------------------------

TEST_F(DynamicsTest, TheMainWindowsReloadSendsNothingAndMarksTheMovedWindows)
{
    // Gate threshold 100 shows -40.0dB, attack 0 shows "  1", release 199 shows "200" and hold 49
    // shows " 50"; compressor ratio 14 shows "20.0", attack 9 " 10" and release 999 "1000".
    model->SetGateParams(1, GateRecord(100, 0, 199, 49));
    model->SetCompParams(9, CompRecord(140, 14, 6, 9, 999));
    Settle();
    Forget();
    ClearMarks();
    main->RefreshAllWindows();
    EXPECT_TRUE(Edits().empty());
    EXPECT_EQ(Gate(1).Edit(kGateThreshold)->text(), QStringLiteral("-40.0dB"));
    EXPECT_EQ(Gate(1).Edit(kGateAttack)->text(), QStringLiteral("  1"));
    EXPECT_EQ(Gate(1).Edit(kGateRelease)->text(), QStringLiteral("200"));
    EXPECT_EQ(Gate(1).Edit(kGateHold)->text(), QStringLiteral(" 50"));
    EXPECT_EQ(Comp(6).Edit(kCompThreshold)->text(), QStringLiteral("-20.0dB"));
    EXPECT_EQ(Comp(6).Edit(kCompRatio)->text(), QStringLiteral("20.0"));
    EXPECT_EQ(Comp(6).Edit(kCompKnee)->text(), QStringLiteral("6"));
    EXPECT_EQ(Comp(6).Edit(kCompAttack)->text(), QStringLiteral(" 10"));
    EXPECT_EQ(Comp(6).Edit(kCompRelease)->text(), QStringLiteral("1000"));
    ExpectPoints(Points(Comp(6), 0), {{20, -18}, {-14, -19.7}, {-26, -26}, {-100, -100}});
    // Only the two windows whose records changed are marked by the reload.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Gate(i).needsRefresh, i == 1 ? 1 : 0) << i;
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Comp(n).needsRefresh, n == 6 ? 1 : 0) << n;
    // Activated, the reloaded window finds its sliders equal to the model.
    ShowActive(Gate(1));
    ShowActive(Comp(6));
    EXPECT_EQ(Gate(1).needsRefresh, 0);
    EXPECT_EQ(Comp(6).needsRefresh, 0);
    EXPECT_TRUE(Edits().empty());
    Settle();
    EXPECT_TRUE(Arrived().empty());
}

// ---- Keys --------------------------------------------------------------------------------

// Enter confirms whatever modifier is held; other keys confirm nothing.
TEST_F(DynamicsTest, EnterWithModifiersConfirmsAndOtherKeysDoNot)
{
    // Return with any modifier and keypad Enter confirm; F2 and Escape leave the typed text
    // unsent.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool confirms;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},      {Qt::Key_Return, Qt::ShiftModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, true}, {Qt::Key_Return, Qt::AltModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true},   {Qt::Key_F2, Qt::NoModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, false},
    };
    for (bool comp : {false, true}) {
        // Gate input 0's hold row and compressor output 1's knee row: the two fields that take
        // every character from the keyboard.
        LDynamicsWindow& w = Of(comp, comp ? 1 : 0);
        const int param = comp ? kCompKnee : kGateHold;
        ShowActive(w);
        int value = 20;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(comp ? "compressor " : "gate ") + std::to_string(int(c.key)) + " " +
                         std::to_string(int(c.modifiers)));
            const std::vector<int> before = Stored(comp, w.channel);
            Focus(w.Edit(param));
            w.Edit(param)->clear();
            value = value == 10 ? 11 : 10; // a new value every time
            QTest::keyClicks(w.Edit(param), QString::number(value));
            QTest::keyClick(w.Edit(param), c.key, c.modifiers);
            std::vector<int> expected = before;
            std::vector<Frame> frames;
            if (c.confirms) {
                // The hold is stored one below the shown value and the knee as shown, so "10"
                // stores 9 in the gate and 10 in the compressor.
                expected[std::size_t(param)] = comp ? value : value - 1;
                frames.push_back(FrameOf(comp, w.channel, expected));
            }
            EXPECT_EQ(Edits(), frames);
            EXPECT_EQ(Stored(comp, w.channel), expected);
            // The typed text stays in the field whether it was confirmed or not.
            EXPECT_EQ(w.Edit(param)->text(), QString::number(value));
            Settle();
            Put(comp, w.channel, Stored(comp, w.channel)); // the field shows the stored value again
        }
    }
}

// The attack and release fields take only digits from the keyboard; the
// hold and knee fields take every character (and judge them on Enter).
TEST_F(DynamicsTest, TimeFieldsTakeOnlyDigitsFromTheKeyboard)
{
    // Attack and release fields keep only the digits typed ("1a2.5ms" keeps "125"); hold and knee
    // keep the whole text. Nothing is confirmed, so nothing is sent.
    const struct {
        bool comp;
        int param;
        const char* typed;
        const char* held;
    } cases[] = {
        {false, kGateAttack, "1a2.5ms", "125"}, {false, kGateRelease, "-3 0+0", "300"},
        {false, kGateHold, "1a2.5ms", "1a2.5ms"}, {true, kCompAttack, "7.7", "77"},
        {true, kCompRelease, "9:9", "99"},      {true, kCompKnee, "6dB", "6dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Compressor output 4 and gate input 2.
        LDynamicsWindow& w = Of(c.comp, c.comp ? 4 : 2);
        ShowActive(w);
        Focus(w.Edit(c.param));
        w.Edit(c.param)->clear();
        QTest::keyClicks(w.Edit(c.param), QString::fromLatin1(c.typed));
        EXPECT_EQ(w.Edit(c.param)->text(), QString::fromLatin1(c.held));
        EXPECT_TRUE(Edits().empty());
        Put(c.comp, w.channel, Stored(c.comp, w.channel)); // the field shows the stored value again
    }
}

// ---- A new window -----------------------------------------------------------------------

TEST_F(DynamicsTest, NewWindowsHoldTheirChannelCaptionAndSeedPicture)
{
    // These windows are built fresh and not registered; title and object name are set by the
    // constructor, and the channel is checked after FormCreate. Gate member n is channel n,
    // compressor output n is channel n+3.
    const struct {
        bool comp;
        int member;
        int channel;
        const char* caption;
        const char* form;
        const char* chineseCaption;
    } cases[] = {
        {false, 0, 0, "Noise Gate : InA", "fmGateInA", "\u566a\u58f0\u95e8 : InA"},
        {false, 3, 3, "Noise Gate : InD", "fmGateInD", "\u566a\u58f0\u95e8 : InD"},
        {true, 1, 4, "Compressor : Out1", "fmCompOut1", "\u538b\u7f29\u5668 : Out1"},
        {true, 8, 11, "Compressor : Out8", "fmCompOut8", "\u538b\u7f29\u5668 : Out8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        std::unique_ptr<LDynamicsWindow> w;
        if (c.comp)
            w = std::make_unique<LCompWindow>(static_cast<TfmMainEditors&>(*main), c.member);
        else
            w = std::make_unique<LGateWindow>(static_cast<TfmMainEditors&>(*main), c.member);
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.form));
        w->FormCreate();
        EXPECT_EQ(w->channel, c.channel);
        if (c.comp) {
            // The seed picture before any reload: a compressor curve bending at -10, a gate
            // dropping at -90, each with its marker point.
            ExpectPoints(Points(*w, 0), {{20, 20}, {-10, -10}, {-10, -10}, {-100, -100}});
            ExpectPoints(Points(*w, 1), {{19.8, 20.4}});
        } else {
            ExpectPoints(Points(*w, 0), {{20, 20}, {-90, -90}, {-90, -100}});
            ExpectPoints(Points(*w, 1), {{-89.8, -90.4}});
        }
        // In English the language change keeps the caption and gives the threshold and attack row
        // captions.
        w->ChangeLanguage();
        EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(w->ParamControls()[0].caption->text(), QStringLiteral("Threshold"));
        EXPECT_EQ(w->ParamControls()[std::size_t(c.comp ? kCompAttack : kGateAttack)].caption->text(),
                  QStringLiteral("Attack"));
        // In Chinese the title and the threshold, attack, release and knee or hold captions
        // change; the language is set back to English afterwards so later windows build in
        // English.
        main->language = QString::fromLatin1(kLanguageChineseGB);
        w->ChangeLanguage();
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.chineseCaption));
        EXPECT_EQ(w->ParamControls()[0].caption->text(), QString::fromUtf8("\u9600\u503c"));
        EXPECT_EQ(w->ParamControls()[std::size_t(c.comp ? kCompAttack : kGateAttack)].caption->text(),
                  QString::fromUtf8("\u542f\u52a8"));
        EXPECT_EQ(w->ParamControls()[std::size_t(c.comp ? kCompRelease : kGateRelease)].caption->text(),
                  QString::fromUtf8("\u6062\u590d"));
        EXPECT_EQ(w->ParamControls()[std::size_t(c.comp ? kCompKnee : kGateHold)].caption->text(),
                  QString::fromUtf8(c.comp ? "\u62d0\u70b9" : "\u4fdd\u6301"));
        main->language = QString::fromLatin1(kLanguageEnglish);
        EXPECT_TRUE(Edits().empty());
    }
}

// ---- Meters -------------------------------------------------------------------------

TEST_F(DynamicsTest, LevelRepliesDriveTheMetersAndTheLimitLamp)
{
    // Ratios: output 2 at 3, output 4 at Limit, output 6 above the table,
    // output 8 at 5 but its limiter bit clear; the rest at 1.0.
    const std::array<int, 8> ratios{0, 3, 0, 15, 0, 20, 0, 10};
    // Each output gets threshold 220 with its own ratio index, knee 0 and the default times.
    for (int n = 1; n <= 8; ++n)
        model->SetCompParams(n + 3, CompRecord(220, ratios[std::size_t(n - 1)], 0, 49, 499));
    Settle();
    // The simulated levels are indexed by channel: 0 to 3 are the gates' inputs, 4 to 11 the
    // compressors' outputs.
    sim::LSimLevels levels{};
    const std::array<std::int8_t, 12> dbs{-55, -54, -29, -3, -54, -53, -28, -3, -2, 0, -60, -10};
    std::copy(dbs.begin(), dbs.end(), levels.begin());
    server.Processor().SetLevels(levels);
    // 0x7F sets bits 0 to 6; with the ratios above, the expected lamps are on for outputs 2, 4 and
    // 6 only, while outputs at ratio index 0 stay dark.
    server.Processor().SetLimiterBits(0x7F);
    // The expected positions follow the single-level table below: for the gates -55 gives 0, -54
    // gives 1, -29 gives 50 and -3 gives 100.
    const std::array<int, 4> gateWant{0, 1, 50, 100};
    const std::array<int, 8> compWant{0, 1, 50, 98, 100, 100, 0, 84};
    const std::array<int, 8> limitWant{0, 100, 0, 100, 0, 100, 0, 0};
    // A poll goes out every 300 ms; its reply can come seconds late on a
    // busy machine.
    ASSERT_TRUE(PumpUntil([&] { return Comp(4).pbLevel->Position() == 98 && Gate(2).pbLevel->Position() == 50; }));
    // Gates have no limit driver, so a gate's limit meter, where it exists, must stay at 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Gate(i).pbLevel->Position(), gateWant[std::size_t(i)]) << "input " << i;
        if (Gate(i).pbLimit) { // undriven on the gates
            EXPECT_EQ(Gate(i).pbLimit->Position(), 0) << "input " << i;
        }
    }
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Comp(n).pbLevel->Position(), compWant[std::size_t(n - 1)]) << "output " << n;
        EXPECT_EQ(Comp(n).pbLimit->Position(), limitWant[std::size_t(n - 1)]) << "output " << n;
    }

    // The meters stop and are emptied.
    main->StopMeters();
    ASSERT_TRUE(PumpUntil([this] { return Idle(); })); // the last poll's reply is in
    // A short extra pump lets any queued meter update land before the reset, so the reset is the
    // last write the meters see.
    apptest::PumpFor(50);
    // After the reset every level meter and every limit lamp reads 0.
    main->ResetMeters();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Gate(i).pbLevel->Position(), 0) << "input " << i;
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Comp(n).pbLevel->Position(), 0) << "output " << n;
        EXPECT_EQ(Comp(n).pbLimit->Position(), 0) << "output " << n;
    }
}

// The two families use different scales: both read 0 at -55 dB and below, the gate reaches 100 at
// -3 dB and the compressor at -2 dB; at -29 dB they read 50 and 48.
TEST_F(DynamicsTest, MeterPositionsOfSingleLevels)
{
    const struct {
        float db;
        int gate;
        int comp;
    } cases[] = {
        {-60, 0, 0},  {-55, 0, 0},   {-54, 1, 0},   {-53, 3, 1},   {-29, 50, 48}, {-28, 51, 50},
        {-4, 98, 96}, {-3, 100, 98}, {-2, 100, 100}, {-1, 100, 100}, {0, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        Gate(0).SetLevelMeter(c.db);
        Comp(1).SetLevelMeter(c.db);
        EXPECT_EQ(Gate(0).pbLevel->Position(), c.gate);
        EXPECT_EQ(Comp(1).pbLevel->Position(), c.comp);
    }
    // The limit meter takes its value as given, shown as the integer position.
    for (float v : {100.0f, 0.0f, 50.0f}) {
        Comp(1).SetLimitMeter(v);
        EXPECT_EQ(Comp(1).pbLimit->Position(), int(v));
    }
}

} // namespace

// ---- Opening from the block diagram ---------------------------------------------------

TEST(DynamicsWindowOpeningTest, TheGateAndCompLabelsOpenTheirChannelsWindow)
{
    // This test uses the real application windows, not the fixture; the bus is static because
    // those windows outlive the test's scope.
    static LFakeHidBus bus; // lives as long as the application's windows
    apptest::CreateApplicationWindows(bus);
    ASSERT_NE(fmMain, nullptr);
    const struct {
        const char* label;
        int tag;
        const char* formName;
        bool comp;
    } cases[] = {
        {"lbMatrixMuteInA", 0, "fmGateInA", false}, {"lbMatrixMuteInC", 2, "fmGateInC", false},
        {"lbMatrixMuteInD", 3, "fmGateInD", false}, {"lbMatrixCompOut1", 4, "fmCompOut1", true},
        {"lbMatrixCompOut5", 8, "fmCompOut5", true}, {"lbMatrixCompOut8", 11, "fmCompOut8", true},
    };
    // Window lookups can return null for a channel, so each is checked before hiding; every case
    // starts with all dynamics windows hidden.
    auto hideAll = [] {
        for (int ch = 0; ch < 12; ++ch) {
            if (GateWindowOf(ch))
                GateWindowOf(ch)->Hide();
            if (CompWindowOf(ch))
                CompWindowOf(ch)->Hide();
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        hideAll();
        // Each label is found by its object name, and its tag must be the channel whose window it
        // opens.
        auto* label = LFindControl<LLabel>(fmMain, QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(LTag(label), c.tag);
        QTest::mouseClick(label, Qt::LeftButton);
        LDynamicsWindow* w = c.comp ? static_cast<LDynamicsWindow*>(CompWindowOf(c.tag)) : GateWindowOf(c.tag);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.formName));
        EXPECT_EQ(w->channel, c.tag);
        // After the click exactly one dynamics window is visible: the clicked family's window for
        // the label's channel.
        for (int ch = 0; ch < 12; ++ch) {
            if (GateWindowOf(ch)) {
                EXPECT_EQ(GateWindowOf(ch)->isVisible(), !c.comp && ch == c.tag) << "gate " << ch;
            }
            if (CompWindowOf(ch)) {
                EXPECT_EQ(CompWindowOf(ch)->isVisible(), c.comp && ch == c.tag) << "compressor " << ch;
            }
        }
    }
    hideAll();
}
