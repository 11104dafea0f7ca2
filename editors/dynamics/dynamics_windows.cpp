/*
 * Gate and compressor windows built on the shared dynamics window. Each family's KindOf fills the
 * settings record the base constructor receives: channel, names, captions, parameter list and
 * meter layout. The overrides supply the rest: reading the channel's record from the model,
 * writing one parameter through the main window, marking the link group, seeding the curve and
 * redrawing it from the slider positions, and setting the meters. The twelve global window
 * pointers start null. GateWindowOf and CompWindowOf read them at each call to map input channels
 * 0..3 and output channels 4..11 to their windows.
 */
#include "dynamics_windows.h"

#include "editor_services.h"
#include "filter_tables.h"
#include "level_bar.h"
#include "ranges.h"
#include "track_bar.h"
#include "unit_control.h"

#include <algorithm>
#include <array>
#include <cmath>

// These stay null until a window is assigned; the lookup functions below read them on every call,
// so they return null until then.
TfmGateInA* fmGateInA = nullptr;
TfmGateInB* fmGateInB = nullptr;
TfmGateInC* fmGateInC = nullptr;
TfmGateInD* fmGateInD = nullptr;
TfmCompOut1* fmCompOut1 = nullptr;
TfmCompOut2* fmCompOut2 = nullptr;
TfmCompOut3* fmCompOut3 = nullptr;
TfmCompOut4* fmCompOut4 = nullptr;
TfmCompOut5* fmCompOut5 = nullptr;
TfmCompOut6* fmCompOut6 = nullptr;
TfmCompOut7* fmCompOut7 = nullptr;
TfmCompOut8* fmCompOut8 = nullptr;

namespace {

using Field = LDynamicsParam::Field;

// In each record, the number after the field kind equals the parameter number that SetGateParam
// and SetCompParam take (threshold 0, attack 1, release 2, hold 3; ratio 3, knee 4). The
// compressor copies this threshold and raises its maximum to 40.
const LDynamicsParam kThreshold{QStringLiteral("Threshold"), QStringLiteral("SID_COMP_THRESHOLD"), QString(),
                                Field::Threshold, 0, -180, 0, -180, false, 0};
const LDynamicsParam kAttack{QStringLiteral("Attack"), QStringLiteral("SID_COMP_ATTACK"), QStringLiteral("ms"),
                             Field::Time, 1, 0, kMaxAttack, 50, true, 0};
const LDynamicsParam kRelease{QStringLiteral("Release"), QStringLiteral("SID_COMP_RELEASE"), QStringLiteral("ms"),
                              Field::Time, 2, kMinRelease, kMaxRelease, 499, true, 1};

// A meter position of a level: 0 below -54 dB, 100 above -2 dB, between
// them trunc(q * 100) with q = (level + 54 + offset) / 52 in single precision.
int MeterPosition(float db, float offset)
{
    // Worked numbers: -28 dB with offset 1 gives q = 27/52 and position 51; with offset 0 it gives
    // q = 26/52 and position 50. Exactly -2 dB with offset 1 reaches 101.
    if (db < -54.0f)
        return 0;
    if (db > -2.0f)
        return 100;
    const float q = (db - (-54.0f - offset)) / 52.0f;
    // The float quotient is widened to double before scaling, and trunc rounds toward zero.
    return int(std::trunc(double(q) * 100.0));
}

// Input 0 gives "A" and input 3 gives "D", which match the names of the global window pointers.
QString InputLetter(int input) { return QString(QChar(char16_t(u'A' + input))); }

} // namespace

// ---- Gates ----------------------------------------------------------------------------

LDynamicsKind LGateWindow::KindOf(int input)
{
    LDynamicsKind kind;
    kind.channel = input;
    kind.prefix = QStringLiteral("Gate");
    // For input 1 this gives "fmGateInB" and "Noise Gate : InB".
    kind.formName = QStringLiteral("fmGateIn") + InputLetter(input);
    kind.formCaption = QStringLiteral("Noise Gate : In") + InputLetter(input);
    kind.captionKey = QStringLiteral("SID_GATE");
    kind.captionSuffix = QStringLiteral(" : In") + InputLetter(input);
    // Hold is built here, not shared, because only the gates carry it.
    LDynamicsParam hold{QStringLiteral("Hold"), QStringLiteral("SID_COMP_HOLD"), QStringLiteral("ms"), Field::Time, 3,
                        kMinHold, kMaxHold, 99, false, 2};
    kind.params = {kThreshold, kAttack, kRelease, hold};
    // Input A's meter stands alone; those of B to D under an (undriven)
    // limit bar, in other bands.
    kind.curveBeforeSend = true;
    kind.limitBars = input != 0;
    kind.lowBand = input == 0 ? 71 : 61;
    kind.middleBand = input == 0 ? 28 : 31;
    kind.cyanMiddle = input != 0;
    return kind;
}

// KindOf runs before the base is constructed, so the base gets the complete settings record.
LGateWindow::LGateWindow(TfmMainEditors& main, int input) : LDynamicsWindow(main, KindOf(input)) {}

std::vector<int> LGateWindow::StoredValues(const LUnitControl& model) const
{
    // The values are returned in the order of kind.params (threshold, attack, release, hold),
    // converted to int.
    const LGateParams g = model.GetGateParams(channel);
    return {int(g.threshold), int(g.attack), int(g.release), int(g.hold)};
}

// While the main window reloads every window, it does nothing with this value.
void LGateWindow::SetParam(int number, int value) { main_.SetGateParam(channel, number, value); }

void LGateWindow::MarkLinked() { main_.MarkLinkedGateForRefresh(channel); }

void LGateWindow::SeedCurve()
{
    // The seed draws threshold -90: a unity line from +20 down to -90, then a drop to -100
    // (closed). The marker in series 1 sits 0.2 right and 0.4 below the threshold point.
    PutPoints(0, {{20, 20}, {-90, -90}, {-90, -100}});
    PutPoints(1, {{-89.8, -90.4}});
}

void LGateWindow::DrawTransferCurve()
{
    // Threshold positions are half-dB steps. The lowest position, -180, gives -90 dB, the same
    // value the seed draws.
    const double t = SliderPosition(Field::Threshold) * 0.5;
    PutPoints(0, {{20, 20}, {t, t}, {t, -100}});
    // For t = -30 the marker lands at (-29.8, -30.4).
    PutPoints(1, {{t + 0.2, t - 0.4}});
}

// The offset of 1 lifts the gate's meter: q = (db + 55) / 52.
void LGateWindow::SetLevelMeter(float db) { pbLevel->SetPosition(MeterPosition(db, 1.0f)); }

// ---- Compressors ------------------------------------------------------------------------

LDynamicsKind LCompWindow::KindOf(int output)
{
    LDynamicsKind kind;
    // Output 1 maps to channel 4 and output 8 to channel 11, the range CompWindowOf accepts.
    kind.channel = 3 + output;
    kind.prefix = QStringLiteral("Comp");
    kind.formName = QStringLiteral("fmCompOut%1").arg(output);
    kind.formCaption = QStringLiteral("Compressor : Out%1").arg(output);
    kind.captionKey = QStringLiteral("SID_COMP");
    kind.captionSuffix = QStringLiteral(" : Out%1").arg(output);
    LDynamicsParam threshold = kThreshold;
    // A maximum of 40 half-dB steps lets the threshold reach +20 dB, the plot's right edge.
    threshold.max = 40;
    const LDynamicsParam ratio{QStringLiteral("Ratio"), QStringLiteral("SID_COMP_RATIO"), QStringLiteral(": 1"),
                               Field::Ratio, 3, 0, kMaxRatioIndex, 0, false, 2};
    const LDynamicsParam knee{QStringLiteral("Knee"), QStringLiteral("SID_COMP_KNEE"), QStringLiteral("dB"), Field::Knee,
                              4, 0, kMaxKnee, 0, false, 3};
    kind.params = {threshold, ratio, knee, kAttack, kRelease};
    kind.limitBars = true;
    return kind;
}

LCompWindow::LCompWindow(TfmMainEditors& main, int output) : LDynamicsWindow(main, KindOf(output)) {}

std::vector<int> LCompWindow::StoredValues(const LUnitControl& model) const
{
    const LCompParams c = model.GetCompParams(channel);
    return {int(c.threshold), int(c.ratio), int(c.knee), int(c.attack), int(c.release)};
}

void LCompWindow::SetParam(int number, int value) { main_.SetCompParam(channel, number, value); }

void LCompWindow::MarkLinked() { main_.MarkLinkedCompForRefresh(channel); }

void LCompWindow::SeedCurve()
{
    PutPoints(0, {{20, 20}, {-10, -10}, {-10, -10}, {-100, -100}});
    PutPoints(1, {{19.8, 20.4}});
}

std::vector<std::pair<double, double>> LCompWindow::CurvePoints(float threshold, float knee, int ratioIndex)
{
    const double t = threshold;
    const double k = knee;
    double a = 0.0;
    double b = 0.0;
    // At or above kMaxRatioIndex the slopes stay zero, so the output holds at t above the knee. A
    // negative index reads table entry 0.
    if (ratioIndex < kMaxRatioIndex) {
        const double r = CompRatioValues[std::size_t(std::max(ratioIndex, 0))];
        // a is the output rise over the threshold up to the +20 dB input; b is the rise over the
        // knee's upper half. If the table entry r were 4, with t = -20 and k = 5: a = 10, b =
        // 1.25, top (20, -10), kneeEnd (-15, -18.75), kneeStart (-25, -25).
        a = (20.0 - t) / r;
        b = k / r;
    }
    std::pair<double, double> top{20.0, t + a};
    std::pair<double, double> kneeEnd{t + k, t + b};
    const std::pair<double, double> kneeStart{t - k, t - k};
    // Example: t = 15, k = 10, r = 2 gives kneeEnd (25, 20) and kneeStart (5, 5). The edge output
    // is then y = 5 + 15 * 15 / 20 = 16.25, so both top and kneeEnd become (20, 16.25).
    if (kneeEnd.first > 20.0) {
        // The knee runs past the +20 dB input edge: the curve ends at the
        // edge, at the knee line's output there.
        const double y = kneeStart.second + (20.0 - kneeStart.first) * (kneeEnd.second - kneeStart.second) /
                                                (kneeEnd.first - kneeStart.first);
        top = kneeEnd = {20.0, y};
    }
    // The points run from the top right down to (-100, -100), the same direction as the gate's
    // points.
    return {top, kneeEnd, kneeStart, {-100.0, -100.0}};
}

void LCompWindow::DrawTransferCurve()
{
    const float t = float(SliderPosition(Field::Threshold) * 0.5);
    // The knee slider position is used as dB directly; only the threshold is halved.
    const float k = float(SliderPosition(Field::Knee));
    PutPoints(0, CurvePoints(t, k, SliderPosition(Field::Ratio)));
    PutPoints(1, {{t + 0.2, t - 0.4}});
}

void LCompWindow::SetLevelMeter(float db) { pbLevel->SetPosition(MeterPosition(db, 0.0f)); }

void LCompWindow::SetLimitMeter(float value)
{
    // NaN shows 0. Any other value, infinities included, is truncated and held to -1..101 before
    // the int conversion, so 55.7 shows 55.
    pbLimit->SetPosition(std::isnan(value) ? 0 : int(std::clamp(std::trunc(value), -1.0f, 101.0f)));
}

// ---- The families -----------------------------------------------------------------------------

LGateWindow* GateWindowOf(int channel)
{
    // The array is rebuilt on each call, so it always reflects the pointers' current values.
    const std::array<LGateWindow*, 4> gates{fmGateInA, fmGateInB, fmGateInC, fmGateInD};
    return channel >= 0 && channel < 4 ? gates[std::size_t(channel)] : nullptr;
}

LCompWindow* CompWindowOf(int channel)
{
    const std::array<LCompWindow*, 8> comps{fmCompOut1, fmCompOut2, fmCompOut3, fmCompOut4,
                                            fmCompOut5, fmCompOut6, fmCompOut7, fmCompOut8};
    // Channel 4 maps to fmCompOut1 and channel 11 to fmCompOut8.
    return channel >= 4 && channel < 12 ? comps[std::size_t(channel - 4)] : nullptr;
}
