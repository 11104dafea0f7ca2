// The channel strips and the block diagram of the main window: typed gains,
// faders, mute and polarity with link groups, routing, the refresh from the
// model, the diagram's blocks, light and point, and the meters against the
// processor simulator.
#include "application.h"
#include "bitmap_button.h"
#include "edit.h"
#include "label.h"
#include "level_bar.h"
#include "main_window.h"
#include "sim_server.h"
#include "strip_gain.h"
#include "strip_widgets.h"
#include "track_bar.h"
#include "window_lists.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "app_test_util.h"
#include "recording_main.h"

using apptest::ConnectOnline;
using apptest::Frame;
using apptest::PumpUntil;
using apptest::Suffix;

namespace {

class StripsTest : public apptest::RecordingMainTest {
protected:
    LTrackBar* Fader(int c) { return Control<LTrackBar>(QStringLiteral("isGain") + Suffix(c)); }
    LEdit* Edit(int c) { return Control<LEdit>(QStringLiteral("edGain") + Suffix(c)); }
    LBitmapButton* Mute(int c) { return Control<LBitmapButton>(QStringLiteral("rzbMute") + Suffix(c)); }
    LBitmapButton* Phase(int c) { return Control<LBitmapButton>(QStringLiteral("rzbPhase") + Suffix(c)); }
    QLabel* PhaseLabel(int c) { return Control<QLabel>(QStringLiteral("lbShowPhase") + Suffix(c)); }
    LLabel* Block(const char* name) { return Control<LLabel>(QString::fromLatin1(name)); }

    // Puts a strip's fader somewhere without sending anything.
    void PlaceFader(int c, int position)
    {
        model->SetGain(c, std::uint16_t(position + 280));
        LWindowLists::Get().RefreshAllWindows();
        window->sent.clear();
    }
    void Type(int c, const QString& text)
    {
        Edit(c)->setText(text);
        QTest::keyClick(Edit(c), Qt::Key_Return);
    }
};

Frame Gain(int channel, int word)
{
    return {code::CM_MCS_GAIN, {std::uint8_t(channel), std::uint8_t(word & 0xFF), std::uint8_t(word >> 8)}};
}

TEST(StripGainText, ReadsThePositionInDecibels)
{
    const struct {
        int position;
        const char* full;
        const char* shortText;
    } cases[] = {{0, "+0.0dB", "+0.0"},     {120, "+12.0dB", "+12.0"},  {50, "+5.0dB", "+5.0"},
                 {-1, "-0.1dB", "-0.1"},    {-32, "-3.2dB", "-3.2"},    {-200, "-20.0dB", "-20.0"},
                 {-201, "-20.5dB", "-20.5"}, {-211, "-25.5dB", "-25.5"}, {-280, "-60.0dB", "-60.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(StripGainText(c.position), QString::fromLatin1(c.full)) << c.position;
        EXPECT_EQ(StripGainText(c.position, false), QString::fromLatin1(c.shortText)) << c.position;
    }
}

// A strip's picture is drawn at the widget's size however often the size or
// the picture changes (the scaled copy is kept between paints).
TEST(StripPicture, FollowsItsSizeAndItsPicture)
{
    auto halves = [](QColor left, QColor right) {
        QImage image(4, 2, QImage::Format_ARGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixelColor(x, y, x < 2 ? left : right);
        return QPixmap::fromImage(image);
    };
    const QPixmap first = halves(Qt::red, Qt::blue);
    const QPixmap second = halves(Qt::green, Qt::black);
    LPicture picture;
    const struct {
        QSize size;
        const QPixmap* shown;
    } steps[] = {{{40, 20}, &first}, {{20, 40}, &first}, {{4, 2}, &first}, {{4, 2}, &second}, {{40, 20}, &second}};
    for (const auto& step : steps) {
        if (picture.Picture().cacheKey() != step.shown->cacheKey())
            picture.SetPicture(*step.shown);
        picture.resize(step.size);
        const QImage drawn = picture.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = step.shown->scaled(step.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), step.size);
        EXPECT_EQ(drawn, expected) << step.size.width() << "x" << step.size.height();
    }
    // A part repainted alone (as under a meter) shows that part of the picture.
    const QRect part(22, 5, 15, 10);
    QImage partDrawn(part.size(), QImage::Format_ARGB32);
    partDrawn.fill(Qt::white);
    picture.render(&partDrawn, QPoint(), QRegion(part));
    const QImage expected =
        second.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage().copy(part);
    EXPECT_EQ(partDrawn, expected.convertToFormat(QImage::Format_ARGB32));
}

// Every typed gain on Enter: where the fader ends, what the edit shows and
// the frames that go out (at most one gain command, for the edited strip).
TEST_F(StripsTest, TypedGainsAreAcceptedClampedSnappedOrRefused)
{
    const struct {
        const char* text;
        int start;
        int end;
        const char* shown;
    } cases[] = {
        // accepted
        {"5", 30, 50, "+5.0dB"},
        {"-3.25dB", 30, -32, "-3.2dB"},
        {"3dB", 0, 30, "+3.0dB"},
        {"3DB", 0, 30, "+3.0dB"},
        {".5", 30, 5, "+0.5dB"},
        {"-.5", 30, -5, "-0.5dB"},
        {"+7.99", 30, 79, "+7.9dB"},
        // snapped to the half-decibel grid below -20 dB
        {"-25.7", 30, -211, "-25.5dB"},
        {"-25.3", 30, -210, "-25.0dB"},
        {"-20.3", 30, -200, "-20.0dB"},
        {"-20.7", 30, -201, "-20.5dB"},
        // limited by the text rules and the fader's range
        {"15", 30, 120, "+12.0dB"},
        {"99999", 30, 120, "+12.0dB"},
        {"-75", 30, -280, "-60.0dB"},
        {"-1000", 30, -280, "-60.0dB"},
        // out of range while the fader is already at the end: nothing sent
        {"-75", -280, -280, "-60.0dB"},
        // unchanged: nothing sent, the short text
        {"3", 30, 30, "+3.0"},
        // refused: the short text of the fader's position
        {"12.", 30, 30, "+3.0"},
        {"-", 30, 30, "+3.0"},
        {".", 30, 30, "+3.0"},
        {"", 30, 30, "+3.0"},
        {"3..1", 30, 30, "+3.0"},
        {"--3", 30, 30, "+3.0"},
        {"5 dB", 30, 30, "+3.0"},
        {"1e3", 30, 30, "+3.0"},
        {"5-", 30, 30, "+3.0"},
        {"+", 30, 30, "+3.0"},
    };
    const int c = 5; // Out 2
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        PlaceFader(c, k.start);
        Type(c, QString::fromLatin1(k.text));
        EXPECT_EQ(Fader(c)->Position(), k.end);
        EXPECT_EQ(Edit(c)->text(), QString::fromLatin1(k.shown));
        EXPECT_EQ(model->GetGain(c), k.end + 280);
        const std::vector<Frame> want =
            k.end != k.start ? std::vector<Frame>{Gain(c, k.end + 280)} : std::vector<Frame>{};
        EXPECT_EQ(Sent(), want);
        if (!QString::fromLatin1(k.shown).endsWith(QLatin1String("dB"))) {
            EXPECT_EQ(Edit(c)->cursorPosition(), Edit(c)->text().size()); // caret at the end
        }
    }
}

// Leaving the edit runs the same entry; a refused text shows the full gain
// text there.
TEST_F(StripsTest, LeavingTheGainEditEntersTheText)
{
    PlaceFader(0, 30);
    Edit(0)->setText(QStringLiteral("abc"));
    window->edGainInAExit(Edit(0));
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("+3.0dB"));
    EXPECT_TRUE(Sent().empty());

    Edit(0)->setText(QStringLiteral("-6"));
    window->edGainInAExit(Edit(0));
    EXPECT_EQ(Fader(0)->Position(), -60);
    EXPECT_EQ(Edit(0)->text(), QStringLiteral("-6.0dB"));
    EXPECT_EQ(Sent(), (std::vector<Frame>{Gain(0, 220)}));

    // Other keys do nothing.
    Edit(0)->setText(QStringLiteral("4"));
    QTest::keyClick(Edit(0), Qt::Key_Tab);
    EXPECT_EQ(Fader(0)->Position(), -60);
    EXPECT_TRUE(Sent().empty());
}

// A fader moved by the user sends one gain command for its channel and
// carries the linked strips along without sending for them.
TEST_F(StripsTest, AFaderMoveSendsOneFrameAndMovesTheLinkedStrips)
{
    model->SetLinkMask(4, 0x07); // Out 1 leads Out 1..3
    model->SetLinkMask(5, 0);
    model->SetLinkMask(6, 0);
    window->sent.clear();

    QTest::keyClick(Fader(5), Qt::Key_Up); // Out 2 one step up
    EXPECT_EQ(Sent(), (std::vector<Frame>{Gain(5, 281)}));
    for (int c : {4, 5, 6}) {
        EXPECT_EQ(Fader(c)->Position(), 1) << c;
        EXPECT_EQ(Edit(c)->text(), QStringLiteral("+0.1dB")) << c;
        EXPECT_EQ(model->GetGain(c), 281) << c;
    }
    EXPECT_EQ(Fader(7)->Position(), 0);
    EXPECT_EQ(Edit(7)->text(), QStringLiteral("+0.0"));
    EXPECT_FALSE(window->refreshing);

    // Dragging steps: one command per step.
    QTest::keyClick(Fader(5), Qt::Key_PageUp);
    QTest::keyClick(Fader(5), Qt::Key_Down);
    EXPECT_EQ(Sent(), (std::vector<Frame>{Gain(5, 291), Gain(5, 290)}));
    EXPECT_EQ(Fader(4)->Position(), 10);
}

TEST_F(StripsTest, MuteAndPolarityReachTheLinkGroupWithOneFrame)
{
    // In A's mask holds In B and In C (not In A): In B's group is B and C.
    model->SetLinkMask(0, 0x06);
    model->SetLinkMask(1, 0);
    model->SetLinkMask(2, 0);
    model->SetLinkMask(8, 0x30); // Out 5 and Out 6
    window->sent.clear();

    Phase(1)->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_POLARITY, {1, 1}}}));
    const QString inverse = window->LookupText(QStringLiteral("SID_PHASE_ON"));
    const QString normal = window->LookupText(QStringLiteral("SID_PHASE_OFF"));
    for (int c = 0; c < 4; ++c) {
        const bool linked = c == 1 || c == 2;
        EXPECT_EQ(Phase(c)->Down(), linked) << c;
        EXPECT_EQ(PhaseLabel(c)->text(), linked ? inverse : normal) << c;
        EXPECT_EQ(model->GetPolarity(c), linked) << c;
    }

    Mute(8)->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_MUTE, {8, 1}}}));
    for (int c = 4; c < 12; ++c) {
        EXPECT_EQ(Mute(c)->Down(), c == 8 || c == 9) << c;
        EXPECT_EQ(model->GetMute(c), c == 8 || c == 9) << c;
    }
    Mute(9)->click(); // Out 6 keeps its own mask: its group is itself
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_MUTE, {9, 0}}}));
    EXPECT_FALSE(Mute(9)->Down());
    EXPECT_TRUE(Mute(8)->Down());

    // An unlinked strip mirrors only onto itself.
    Phase(11)->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_POLARITY, {11, 1}}}));
    for (int c = 4; c < 11; ++c)
        EXPECT_FALSE(Phase(c)->Down()) << c;
    Phase(11)->click();
    EXPECT_EQ(PhaseLabel(11)->text(), normal);
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_POLARITY, {11, 0}}}));
}

TEST_F(StripsTest, RoutingButtonsSendTheOutputsMask)
{
    model->SetMatrixMask(7, 0x05); // Out 4 from In A and In C
    LWindowLists::Get().RefreshAllWindows();
    window->sent.clear();
    auto* inA = Control<LBitmapButton>(QStringLiteral("rzbMatrixSelInAOut4"));
    auto* inB = Control<LBitmapButton>(QStringLiteral("rzbMatrixSelInBOut4"));
    auto* inC = Control<LBitmapButton>(QStringLiteral("rzbMatrixSelInCOut4"));
    EXPECT_TRUE(inA->Down());
    EXPECT_FALSE(inB->Down());
    EXPECT_TRUE(inC->Down());

    inB->click();
    inA->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_MATRIX, {7, 0x07}}, {code::CM_MCS_MATRIX, {7, 0x06}}}));
    EXPECT_EQ(model->GetMatrixMask(7), 0x06);
    EXPECT_EQ(model->GetMatrixMask(6), 0x04); // the factory routing of the others stays
}

// The refresh shows the model on every strip, routing key, name and the
// test-signal display, and sends nothing although the handlers run.
TEST_F(StripsTest, TheRefreshShowsTheModelAndSendsNothing)
{
    window->recording = true;
    const struct {
        int channel;
        int word;
        int position;
        const char* text;
    } gains[] = {{0, 280, 0, "+0.0dB"}, {1, 0, -280, "-60.0dB"}, {4, 80, -200, "-20.0dB"}, {11, 400, 120, "+12.0dB"},
                 {6, 1000, 120, "+12.0dB"}};
    for (const auto& g : gains)
        model->SetGain(g.channel, std::uint16_t(g.word));
    model->SetMute(2, 1);
    model->SetPolarity(9, 1);
    model->SetMatrixMask(10, 0);
    model->SetMatrixMask(5, 0x05);
    LUnitControl::ChannelName markup{};
    const char text[] = "<b>x</b>"; // exactly eight characters, no zero byte
    std::copy(text, text + 8, markup.begin());
    model->SetChannelName(3, markup);
    LUnitControl::ChannelName shortName{'K', 'i', 'c', 'k'};
    model->SetChannelName(7, shortName);
    model->SetWorkMode(3);
    model->SetSineFreq(17);
    window->sent.clear();

    LWindowLists::Get().RefreshAllWindows();
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(window->refreshing);
    for (const auto& g : gains) {
        EXPECT_EQ(Fader(g.channel)->Position(), g.position) << g.channel;
        EXPECT_EQ(Edit(g.channel)->text(), QString::fromLatin1(g.text)) << g.channel;
    }
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(Mute(c)->Down(), c == 2) << c;
        EXPECT_EQ(Phase(c)->Down(), c == 9) << c;
        EXPECT_EQ(PhaseLabel(c)->text(),
                  window->LookupText(c == 9 ? QStringLiteral("SID_PHASE_ON") : QStringLiteral("SID_PHASE_OFF")));
    }
    for (int j = 0; j < 4; ++j) {
        const QString in = QStringLiteral("rzbMatrixSelIn") + QChar(u'A' + j);
        EXPECT_FALSE(Control<LBitmapButton>(in + QStringLiteral("Out7"))->Down()) << j;
        EXPECT_EQ(Control<LBitmapButton>(in + QStringLiteral("Out2"))->Down(), j == 0 || j == 2) << j;
    }
    auto* nameD = Control<QLabel>(QStringLiteral("lbMatrixChNameInD"));
    EXPECT_EQ(nameD->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(nameD->textFormat(), Qt::PlainText);
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lbMatrixChNameOut4"))->text(), QStringLiteral("Kick"));
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lbMatrixChNameOut1"))->text(), QStringLiteral("Out1"));
    auto* source = Control<QLabel>(QStringLiteral("lbInSource"));
    auto* lamp = Control<QWidget>(QStringLiteral("ledInSource"));
    EXPECT_EQ(source->text(), QStringLiteral("Sine 1KHz"));
    EXPECT_FALSE(source->isHidden());
    EXPECT_FALSE(lamp->isHidden());
}

// Values a processor may hand over show as what they mean: polarity 5 is
// inverted (and a click sets it normal), bits of a mute or routing word
// that name no input mute nothing and route nothing, so an output whose
// routing holds only such bits shows no signal on its line.
TEST_F(StripsTest, AProcessorsPolarityAndBitsThatNameNothingShowAsTheyMean)
{
    LParamImage image = model->Image();
    image.inputs[1].polarity = 5;
    image.outputs[1].polarity = 0x0100;
    image.inputMute = 0xFFF0;
    image.outputs[1].matrixMask = 0xFF00; // Out2: nothing
    image.outputs[2].matrixMask = 0xFFF1; // Out3: In A
    image.outputs[6].matrixMask = 0;      // Out7: nothing
    const LImageBytes bytes = ImageToBytes(image);
    for (int b = 0; b < 18; ++b) {
        std::vector<std::uint8_t> block{std::uint8_t(b)};
        block.insert(block.end(), bytes.begin() + 50 * b, bytes.begin() + std::min(50 * b + 50, 886));
        ASSERT_TRUE(model->ReceiveCurrentBlock(block));
    }
    LWindowLists::Get().RefreshAllWindows();
    window->sent.clear();

    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(Phase(c)->Down(), c == 1 || c == 5) << c;
        EXPECT_EQ(PhaseLabel(c)->text(), window->LookupText(c == 1 || c == 5 ? QStringLiteral("SID_PHASE_ON")
                                                                            : QStringLiteral("SID_PHASE_OFF")))
            << c;
        if (c < 4) {
            EXPECT_FALSE(Mute(c)->Down()) << c;
        }
    }
    for (int j = 0; j < 4; ++j) {
        const QString in = QStringLiteral("rzbMatrixSelIn") + QChar(u'A' + j);
        EXPECT_FALSE(Control<LBitmapButton>(in + QStringLiteral("Out2"))->Down()) << j;
        EXPECT_EQ(Control<LBitmapButton>(in + QStringLiteral("Out3"))->Down(), j == 0) << j;
    }

    // The colour of an output's line between its XOVER and PEQ blocks.
    const QImage diagram = Control<QWidget>(QStringLiteral("pnDiagram"))->grab().toImage();
    auto lineColour = [&](const char* output) {
        const QRect xover = Block((std::string("lbMatrixXover") + output).c_str())->geometry();
        const QRect peq = Block((std::string("lbMatrixPeq") + output).c_str())->geometry();
        return diagram.pixel((xover.right() + peq.left()) / 2, xover.center().y());
    };
    ASSERT_NE(lineColour("Out3"), lineColour("Out7"));
    EXPECT_EQ(lineColour("Out2"), lineColour("Out7"));

    // A click on In B's key sets it normal.
    Phase(1)->click();
    EXPECT_FALSE(Phase(1)->Down());
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_POLARITY, {1, 0}}}));
    EXPECT_FALSE(model->GetPolarity(1));
}

TEST_F(StripsTest, TheTestSignalDisplayFollowsTheSource)
{
    const struct {
        int mode;
        int sine;
        const char* text; // null: hidden
    } cases[] = {{1, 0, "Pink Noise"}, {2, 0, "While Noise"}, {3, 0, "Sine 20Hz"}, {3, 30, "Sine 20KHz"},
                 {3, 31, "Sine"},       {3, 65535, "Sine"},     {0, 0, nullptr}};
    auto* source = Control<QLabel>(QStringLiteral("lbInSource"));
    auto* lamp = Control<QWidget>(QStringLiteral("ledInSource"));
    for (const auto& c : cases) {
        model->SetWorkMode(std::uint16_t(c.mode));
        model->SetSineFreq(std::uint16_t(c.sine));
        window->ShowSignalSource();
        EXPECT_EQ(source->isHidden(), c.text == nullptr) << c.mode << ' ' << c.sine;
        EXPECT_EQ(lamp->isHidden(), c.text == nullptr);
        if (c.text) {
            EXPECT_EQ(source->text(), QString::fromLatin1(c.text));
        }
    }
    // An unknown source changes nothing.
    model->SetWorkMode(1);
    window->ShowSignalSource();
    model->SetWorkMode(9);
    window->ShowSignalSource();
    EXPECT_EQ(source->text(), QStringLiteral("Pink Noise"));
    EXPECT_FALSE(source->isHidden());
}

TEST_F(StripsTest, ANameGoesToItsLabelAndTheModel)
{
    LUnitControl::ChannelName name{'V', 'o', 'x'};
    window->SetChannelName(9, name);
    EXPECT_EQ(Control<QLabel>(QStringLiteral("lbMatrixChNameOut6"))->text(), QStringLiteral("Vox"));
    EXPECT_EQ(window->GetChannelName(9), name);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, code::CM_MCS_CHANNEL_NAME);
    EXPECT_EQ(sent[0].data[0], 9);
    window->SetChannelName(12, name); // no such channel
    EXPECT_TRUE(Sent().empty());
}

// Each block shows the window registered for its role and channel; with
// none registered a click does nothing.
TEST_F(StripsTest, DiagramBlocksOpenTheirWindows)
{
    using Role = LWindowLists::Role;
    const struct {
        const char* label;
        Role role;
        int channel;
    } cases[] = {
        {"lbMatrixPeqOut3", Role::PeqEditor, 6},   {"lbMatrixXoverOut8", Role::PeqEditor, 11},
        {"lbMatrixHpLpInB", Role::PeqEditor, 1},   {"lbMatrixPeqInB", Role::PeqEditor, 1},
        {"lbMatrixPhaseInB", Role::PeqEditor, 1},  {"lbMatrixMuteInC", Role::GateEditor, 2},
        {"lbMatrixCompOut2", Role::CompEditor, 5}, {"lbMatrixDelayOut1", Role::OutputDelay, -1},
        {"lbMatrixDelayOut7", Role::OutputDelay, -1},
    };
    // Nothing registered yet: the clicks do nothing.
    for (const auto& c : cases)
        QTest::mouseClick(Block(c.label), Qt::LeftButton);

    std::vector<std::pair<Role, int>> opened;
    auto& lists = LWindowLists::Get();
    for (int ch = 0; ch < 12; ++ch) {
        lists.SetOpener(Role::PeqEditor, ch, [&, ch] { opened.emplace_back(Role::PeqEditor, ch); });
        if (ch < 4)
            lists.SetOpener(Role::GateEditor, ch, [&, ch] { opened.emplace_back(Role::GateEditor, ch); });
        else
            lists.SetOpener(Role::CompEditor, ch, [&, ch] { opened.emplace_back(Role::CompEditor, ch); });
    }
    lists.SetOpener(Role::OutputDelay, -1, [&] { opened.emplace_back(Role::OutputDelay, -1); });
    for (const auto& c : cases) {
        opened.clear();
        QTest::mouseClick(Block(c.label), Qt::LeftButton);
        EXPECT_EQ(opened, (std::vector<std::pair<Role, int>>{{c.role, c.channel}})) << c.label;
    }

    // Tags outside a handler's range and senders of another kind do nothing.
    opened.clear();
    window->lbMatrixCompOut1Click(Block("lbMatrixMuteInA"));       // Tag 0: no compressor
    window->lbMatrixMuteInAClick(Block("lbMatrixCompOut1"));       // Tag 4: no gate
    window->lbMatrixDelayOut1Click(Block("lbMatrixGainInA"));      // an input
    window->lbMatrixPeqOut1Click(Fader(3));                        // not a label
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StripsTest, NameLabelsMenusAndButtonsOpenTheirDialogs)
{
    using Role = LWindowLists::Role;
    std::vector<std::pair<int, QString>> names;
    std::vector<Role> opened;
    auto& lists = LWindowLists::Get();
    lists.SetChannelNameEditor([&](int channel, const QString& name) { names.emplace_back(channel, name); });
    for (Role role : {Role::TestSignal, Role::ChannelNameList, Role::LinkSelection, Role::ChannelCopy})
        lists.SetOpener(role, -1, [&, role] { opened.push_back(role); });

    LWindowLists::Get().RefreshAllWindows(); // the names
    QTest::mouseClick(Block("lbMatrixChNameInC"), Qt::LeftButton);
    QTest::mouseClick(Block("lbMatrixChNameOut5"), Qt::LeftButton);
    EXPECT_EQ(names, (std::vector<std::pair<int, QString>>{{2, QStringLiteral("InC")}, {8, QStringLiteral("Out5")}}));

    for (const char* item : {"TestTone", "ChNameList", "Link", "Copy"})
        Control<QAction>(QString::fromLatin1(item))->trigger();
    window->rzbLink->click();
    window->rzbCopy->click();
    EXPECT_EQ(opened, (std::vector<Role>{Role::TestSignal, Role::ChannelNameList, Role::LinkSelection,
                                         Role::ChannelCopy, Role::LinkSelection, Role::ChannelCopy}));
    QTest::mouseClick(Block("lbMatrix"), Qt::LeftButton); // the matrix title does nothing
    EXPECT_EQ(opened.size(), 6u);
}

// The GAIN, PHASE and MUTE blocks light the channel's strip for a second
// and click into its gain box inside this window: the gain text takes the
// focus, the pointer stays where it is, and nothing is sent. Also where the
// window scrolls, on a 1366 x 768 screen with a 40-pixel taskbar, scrolled
// to its end: the strip comes into view.
TEST_F(StripsTest, LightAndPointClicksIntoTheStripInsideTheWindow)
{
    for (const bool laptop : {false, true}) {
        SCOPED_TRACE(laptop ? "on a laptop" : "on a desktop");
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (laptop) {
            const QRect area(0, 0, 1366, 728);
            window->FitInto(area);
            ASSERT_NE(window->ScrollArea(), nullptr);
            EXPECT_TRUE(area.contains(window->frameGeometry()));
        }
        const QPoint pointer = QCursor::pos();
        const struct {
            const char* label;
            int channel;
        } cases[] = {{"lbMatrixGainInA", 0}, {"lbMatrixDelayInC", 2},  {"lbMatrixGainInD", 3}, {"lbMatrixGainOut1", 4},
                     {"lbMatrixMuteOut2", 5}, {"lbMatrixPhaseOut5", 8}, {"lbMatrixGainOut8", 11}};
        auto* inLight = Control<LPicture>(QStringLiteral("imGainInLight"));
        auto* outLight = Control<LPicture>(QStringLiteral("imGainOutLight"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            window->tmLight->Stop();
            if (QScrollArea* box = window->ScrollArea())
                box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
            QTest::mouseClick(Block(c.label), Qt::LeftButton);
            auto* strip = Control<LPicture>(QStringLiteral("imGain") + Suffix(c.channel));
            EXPECT_EQ(strip->Picture().cacheKey(), (c.channel < 4 ? inLight : outLight)->Picture().cacheKey());
            EXPECT_EQ(window->highlightChannel, c.channel);
            EXPECT_TRUE(window->tmLight->Enabled());
            EXPECT_EQ(window->focusWidget(), Edit(c.channel));
            window->tmLightTimer();
        }
        EXPECT_EQ(QCursor::pos(), pointer);
        EXPECT_TRUE(Sent().empty());
    }
}

// Two strips lit within a second: the timer, started by the first click,
// puts back only the second. The second click comes from a timer half a
// second after the first, and a reference timer runs out a quarter second
// after the light is due: overdue timers run in the order they were due, so
// the order of the three holds on a machine that holds this process up.
TEST_F(StripsTest, TheLightGoesOutOnceASecondAfterTheFirstClick)
{
    auto* inOrg = Control<LPicture>(QStringLiteral("imGainInOrg"));
    auto* inLight = Control<LPicture>(QStringLiteral("imGainInLight"));
    auto* outOrg = Control<LPicture>(QStringLiteral("imGainOutOrg"));
    auto* stripA = Control<LPicture>(QStringLiteral("imGainInA"));
    auto* stripOut3 = Control<LPicture>(QStringLiteral("imGainOut3"));
    EXPECT_EQ(stripA->Picture().cacheKey(), inOrg->Picture().cacheKey());

    EXPECT_EQ(window->tmLight->Interval(), 1000);
    std::string order; // 'M': the second click, 'L': the light out, 'R': the reference
    QObject timers;    // ends the two timers with the test
    const auto putBack = window->tmLight->OnTimer;
    window->tmLight->OnTimer = [&order, putBack](LTimer* timer) {
        order += 'L';
        putBack(timer);
    };
    struct Restore {
        LTimer* timer;
        std::function<void(LTimer*)> handler;
        ~Restore() { timer->OnTimer = handler; }
    } restore{window->tmLight, putBack};
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(Block("lbMatrixGainInA"), Qt::LeftButton);
    QTimer::singleShot(500, Qt::PreciseTimer, &timers, [&] {
        order += 'M';
        QTest::mouseClick(Block("lbMatrixGainOut3"), Qt::LeftButton);
    });
    QTimer::singleShot(1250, Qt::PreciseTimer, &timers, [&] { order += 'R'; });
    ASSERT_TRUE(PumpUntil([&] { return !window->tmLight->Enabled(); }, 10000));
    const auto after = std::chrono::steady_clock::now() - start;
    EXPECT_GE(after, std::chrono::milliseconds(950));
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }, 10000));
    // Not restarted by the second click: out before the reference, which
    // runs out before a restarted light would.
    EXPECT_EQ(order, "MLR");
    EXPECT_EQ(stripOut3->Picture().cacheKey(), outOrg->Picture().cacheKey());
    EXPECT_EQ(stripA->Picture().cacheKey(), inLight->Picture().cacheKey()); // stays lit
}

// A click at a point of the window reaches the control there and nothing
// else: a routing key under the point toggles and sends its mask.
TEST_F(StripsTest, ClickAtReachesTheControlUnderThePoint)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QPoint pointer = QCursor::pos();
    auto* key = Control<LBitmapButton>(QStringLiteral("rzbMatrixSelInBOut4"));
    const QPoint corner = window->frameGeometry().topLeft();
    const QPoint at = key->mapToGlobal(key->rect().center()) - corner;
    window->ClickAt(at.x(), at.y());
    EXPECT_TRUE(key->Down());
    EXPECT_EQ(Sent(), (std::vector<Frame>{{code::CM_MCS_MATRIX, {7, 0x0A}}})); // factory In D, now In B too
    EXPECT_EQ(QCursor::pos(), pointer);

    // Outside the window: nothing.
    window->ClickAt(-50, -50);
    window->ClickAt(5000, 5000);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StripsTest, TheDiagramLabelsShowAHandUnderThePointer)
{
    LLabel* label = Block("lbMatrixCompOut6");
    window->lbMatrixGainInAMouseMove(label);
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    window->lbMatrixGainInAMouseLeave(label);
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
}

// The language captions the strips' and blocks' labels by their names; the
// polarity labels follow the keys.
TEST_F(StripsTest, TheLanguageCaptionsTheStripsAndBlocks)
{
    Phase(6)->SetDown(true);
    Control<QAction>(QStringLiteral("ChineseSimplified"))->trigger();
    const struct {
        const char* label;
        const char* key;
    } cases[] = {{"lbMatrixGainInA", "SID_BD_GAIN"},  {"lbMatrixMuteInB", "SID_BD_GATE"},
                 {"lbMatrixHpLpInC", "SID_BD_HPF"},   {"lbMatrixPeqInD", "SID_BD_LPF"},
                 {"lbMatrixPhaseInA", "SID_BD_PEQ"},  {"lbMatrixDelayInA", "SID_BD_PHASE"},
                 {"lbMatrixXoverOut1", "SID_BD_XOVER"}, {"lbMatrixCompOut8", "SID_BD_COMP"},
                 {"lbMatrixDelayOut4", "SID_BD_DELAY"}, {"lbMatrixMuteOut2", "SID_BD_MUTE"},
                 {"lbShowGainOut5", "SID_BD_GAIN"},   {"lbShowMuteInB", "SID_MUTE"},
                 {"lbShowPhaseOut3", "SID_PHASE_ON"}, {"lbShowPhaseOut4", "SID_PHASE_OFF"},
                 {"lbMatrix", "SID_BD_MATRIX"}};
    for (const auto& c : cases)
        EXPECT_EQ(Control<QLabel>(QString::fromLatin1(c.label))->text(), window->LookupText(QString::fromLatin1(c.key)))
            << c.label;
    EXPECT_NE(window->LookupText(QStringLiteral("SID_BD_GATE")), QStringLiteral("GATE"));
}

// ---- Against the processor simulator -----------------------------------------------------

std::size_t CountOtherThanLevels(sim::LSimServer& server)
{
    std::size_t n = 0;
    for (const auto& r : server.Processor().Received())
        if (r.code != code::CM_MCS_READ_LEVEL)
            ++n;
    return n;
}

// Online: the synchronisation shows the processor's settings on the strips,
// a typed gain reaches the processor, a refresh sends nothing, and the
// strips' meters follow the processor's levels.
TEST_F(StripsTest, OnlineTheStripsFollowTheProcessor)
{
    window->recording = false;
    sim::LSimServer server;
    LUnitControl theirs(nullptr);
    theirs.SetGain(7, 150);
    theirs.SetMute(1, 1);
    LCompParams comp = theirs.GetCompParams(6);
    comp.ratio = 5;
    theirs.SetCompParams(6, comp);
    server.Processor().SetImage(ImageToBytes(theirs.Image()));
    sim::LSimLevels levels{};
    const std::int8_t dbs[12] = {-55, -54, -28, 0, -55, -54, -28, -2, -3, 0, -60, -10};
    std::copy(std::begin(dbs), std::end(dbs), levels.begin());
    server.Processor().SetLevels(levels);
    server.Processor().SetLimiterBits(0xFF);

    // The typed gain is counted below: a test process held up past the
    // link's reply timeout would have it sent twice.
    const apptest::HeldLinkTimeout timeout(*window);
    ConnectOnline(*window, server);
    EXPECT_EQ(Fader(7)->Position(), 150 - 280);
    EXPECT_EQ(Edit(7)->text(), QStringLiteral("-13.0dB"));
    EXPECT_TRUE(Mute(1)->Down());

    server.Processor().ClearReceived();
    Type(7, QStringLiteral("-6"));
    // Counted once the link is idle. The level polls go on meanwhile, so the
    // gain need not be the last frame the processor received.
    ASSERT_TRUE(PumpUntil([&] {
        return server.Processor().CountReceived(code::CM_MCS_GAIN) > 0 && !window->netProc->IsBusy();
    }));
    EXPECT_EQ(server.Processor().CountReceived(code::CM_MCS_GAIN), 1u);
    for (const auto& r : server.Processor().Received()) {
        if (r.code == code::CM_MCS_GAIN) {
            EXPECT_EQ(r.payload, (sim::LSimBytes{7, 220, 0}));
        }
    }

    server.Processor().ClearReceived();
    LWindowLists::Get().RefreshAllWindows();
    QTest::qWait(100);
    EXPECT_EQ(CountOtherThanLevels(server), 0u);

    ASSERT_TRUE(PumpUntil([&] { return Control<LLevelBar>(QStringLiteral("pbLevelOut4"))->Position() == 100; }));
    const int want[12] = {0, 1, 51, 100, 0, 0, 50, 100, 98, 100, 0, 84};
    for (int c = 0; c < 12; ++c) {
        auto* bar = Control<LLevelBar>(QStringLiteral("pbLevel") + Suffix(c));
        EXPECT_EQ(bar->Position(), want[c]) << c;
        EXPECT_NE(qobject_cast<LStripMeter*>(bar), nullptr);
    }
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Control<LLevelBar>(QStringLiteral("pbLimitOut%1").arg(n))->Position(), n == 3 ? 100 : 0) << n;
    EXPECT_EQ(LFindControl<LLevelBar>(window.get(), QStringLiteral("pbLimitInA")), nullptr);

    window->ResetMeters();
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(Control<LLevelBar>(QStringLiteral("pbLevel") + Suffix(c))->Position(), 0) << c;
    window->Disconnect();
    server.Stop();
}

} // namespace
