// One section's response: against the analogue prototypes, against the
// point-by-point evaluation, and at its edges.
#include "analogue_prototypes.h"
#include "filter_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One test section: a name for the trace, the prototype values and the section's frequency. q is
// ignored by the prototype types, and a and b are used only by them.
struct Case {
    const char* name;
    prototype::Params p;
    double freq;
};

// Every section type, boosts and cuts, wide and narrow, low and high.
const Case kCases[] = {
    {"peak +6 Q1", {PeakingEq, 6.0, 1.0, 0, 0}, 1000.0},
    {"peak -6 Q1", {PeakingEq, -6.0, 1.0, 0, 0}, 1000.0},
    {"peak +12 Q0.4", {PeakingEq, 12.0, 0.4, 0, 0}, 63.0},
    {"peak -12 Q8", {PeakingEq, -12.0, 8.0, 0, 0}, 12000.0},
    {"peak +3.5 Q128", {PeakingEq, 3.5, 128.0, 0, 0}, 250.0},
    {"peak -0.1 Q2", {PeakingEq, -0.1, 2.0, 0, 0}, 19.69},
    {"low shelf +9 Q0.71", {LowShelf, 9.0, 0.71, 0, 0}, 200.0},
    {"low shelf -9 Q0.71", {LowShelf, -9.0, 0.71, 0, 0}, 200.0},
    {"low shelf +12 Q3", {LowShelf, 12.0, 3.0, 0, 0}, 1500.0},
    {"low shelf -4 Q0.4", {LowShelf, -4.0, 0.4, 0, 0}, 40.0},
    {"high shelf +6 Q0.71", {HighShelf, 6.0, 0.71, 0, 0}, 5000.0},
    {"high shelf -6 Q0.71", {HighShelf, -6.0, 0.71, 0, 0}, 5000.0},
    {"high shelf +12 Q3", {HighShelf, 12.0, 3.0, 0, 0}, 300.0},
    {"high shelf -12 Q0.4", {HighShelf, -12.0, 0.4, 0, 0}, 15000.0},
    {"high pass Q0.71", {HighPass2, 0, 0.71, 0, 0}, 80.0},
    {"high pass Q3", {HighPass2, 0, 3.0, 0, 0}, 8000.0},
    {"low pass Q0.71", {LowPass2, 0, 0.71, 0, 0}, 2000.0},
    {"low pass Q0.4", {LowPass2, 0, 0.4, 0, 0}, 20000.0},
    {"low pass Q2 low", {LowPass2, 0, 2.0, 0, 0}, 25.0},
    {"band pass Q1", {BandPass, 0, 1.0, 0, 0}, 700.0},
    {"band pass Q12", {BandPass, 0, 12.0, 0, 0}, 9000.0},
    {"all pass 1", {AllPass1, 0, 1.0, 0, 0}, 1000.0},
    {"all pass 1 high", {AllPass1, 0, 1.0, 0, 0}, 18000.0},
    {"low pass 1", {LowPass1, 0, 1.0, 0, 0}, 300.0},
    {"high pass 1", {HighPass1, 0, 1.0, 0, 0}, 3000.0},
    {"low pass 1 proto a1", {LowPass1Proto, 0, 0.05, 1.0, 0}, 1000.0},
    {"low pass 1 proto a0.756", {LowPass1Proto, 0, 0.05, 0.756, 0}, 120.0},
    {"low pass 2 proto a1.4142", {LowPass2Proto, 0, 0.05, 1.4142, 0}, 2500.0},
    {"low pass 2 proto a0.3902", {LowPass2Proto, 0, 0.05, 0.3902, 0}, 16000.0},
    {"low pass 2 proto ab", {LowPass2ProtoAB, 0, 0.05, 1.3617, 0.618}, 500.0},
    {"low pass 2 proto ab narrow", {LowPass2ProtoAB, 0, 0.05, 0.3728, 0.2087}, 6000.0},
    {"high pass 1 proto a1", {HighPass1Proto, 0, 0.05, 1.0, 0}, 60.0},
    {"high pass 1 proto a0.5937", {HighPass1Proto, 0, 0.05, 0.5937, 0}, 4000.0},
    {"high pass 2 proto a1.8478", {HighPass2Proto, 0, 0.05, 1.8478, 0}, 100.0},
    {"high pass 2 proto a0.5176", {HighPass2Proto, 0, 0.05, 0.5176, 0}, 11000.0},
    {"high pass 2 proto ab", {HighPass2ProtoAB, 0, 0.05, 0.9996, 0.4772}, 35.0},
    {"high pass 2 proto ab narrow", {HighPass2ProtoAB, 0, 0.05, 0.4332, 0.2381}, 2000.0},
    {"all pass 2 Q1", {AllPass2, 0, 1.0, 0, 0}, 1000.0},
    {"all pass 2 Q5", {AllPass2, 0, 5.0, 0, 0}, 150.0},
    {"all pass 2 Q0.4", {AllPass2, 0, 0.4, 0, 0}, 14000.0},
    {"flat", {Flat, 0, 1.0, 0, 0}, 1000.0},
};

// phaseMode is set before the design so the response comes out in the requested units; a and b are
// narrowed to float on the way in.
LFilterSection MakeSection(const Case& c, bool phase)
{
    LFilterSection s;
    s.phaseMode = phase;
    s.SetParamWithCoeffs(c.p.gain, c.freq, c.p.q, c.p.type, static_cast<float>(c.p.a), static_cast<float>(c.p.b));
    return s;
}

// The prototype's values use the coefficients as the section stores them
// (single precision).
prototype::Params StoredParams(const Case& c)
{
    // Rounds a and b through float so the prototype is evaluated with the same coefficients the
    // section holds.
    prototype::Params p = c.p;
    p.a = static_cast<float>(c.p.a);
    p.b = static_cast<float>(c.p.b);
    return p;
}

// Compares every seventh point (about 586) with the prototype at the bilinear-warped frequency: in
// dB directly, and in phase after wrapping the prototype's angle into its type's window.
TEST(SectionResponse, MatchesAnaloguePrototypeThroughBilinearMapping)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const LFilterSection mag = MakeSection(c, false);
        const LFilterSection phase = MakeSection(c, true);
        const prototype::Params p = StoredParams(c);
        int compared = 0;
        for (int i = 0; i < kResponsePoints; i += 7) {
            const double f = prototype::GridFrequency(i);
            // H is evaluated on the imaginary axis, at p = j Warp(f, freq).
            const prototype::Complex h = prototype::Response(p, {0.0, prototype::Warp(f, c.freq)});
            const double db = prototype::Decibels(h);
            // Far down a slope the direct form loses digits to cancellation
            // (a micro-dB at -75 dB): the tolerance grows with the depth.
            ASSERT_NEAR(mag.response[i], db, 1e-6 + 1e-7 * std::fabs(db)) << "point " << i << ", " << f << " Hz";

            // The window depends on whether f lies above the section frequency; only the
            // second-order all-pass uses this.
            const double start = prototype::PhaseWindowStart(p, f > c.freq);
            const double units = prototype::Wrap(prototype::PhaseUnits(h), start);
            // Values on the very edge of the window may fall either side.
            if (std::fabs(units - start) < 1e-6 || std::fabs(units - start - 36.0) < 1e-6)
                continue;
            ASSERT_NEAR(phase.response[i], units, 1e-6) << "point " << i << ", " << f << " Hz";
            ++compared;
        }
        // More than 500 phase comparisons must remain after skipping values on the window's edge.
        EXPECT_GT(compared, 500);
    }
}

// The grid-cached response must match the point-by-point reference for every type and in both
// modes, within a few ulps scaled to the value.
TEST(SectionResponse, GridCachedEqualsPointByPointToTheLastBits)
{
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    // Types outside 1..17 and clamped values take the same paths.
    cases.push_back({"type 0", {0, 6.0, 1.0, 0, 0}, 1000.0});
    cases.push_back({"type 18", {18, 6.0, 1.0, 0, 0}, 1000.0});
    cases.push_back({"freq 0", {PeakingEq, 6.0, 1.0, 0, 0}, 0.0});
    cases.push_back({"freq 90 kHz", {LowPass2, 0, 0.7, 0, 0}, 90000.0});
    cases.push_back({"coeff 0", {LowPass2ProtoAB, 0, 0.05, 0.0, 0.0}, 1000.0});
    for (const Case& c : cases) {
        for (bool phaseMode : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (phaseMode ? " phase" : " magnitude"));
            LFilterSection cached = MakeSection(c, phaseMode);
            LFilterSection reference = cached;
            // Fills with NaN first, so any point the per-point evaluation leaves unwritten fails.
            reference.response.fill(std::numeric_limits<double>::quiet_NaN());
            reference.CalcResponsePerPoint();
            // The two differ only by the rounding of their last steps: the
            // logarithm (and square roots and division of the reference) for
            // dB, the arc tangent for phase, whose branch moves by 18 round
            // at the scale of 18.
            constexpr double eps = std::numeric_limits<double>::epsilon();
            for (int i = 0; i < kResponsePoints; ++i) {
                const double ref = reference.response[i];
                // Phase allows 4 ulps at the scale of 18, about 1.6e-14. dB allows 32 ulps of the
                // value or of 1, whichever is larger.
                const double scale = phaseMode ? 18.0 : std::max(1.0, std::fabs(ref));
                ASSERT_LE(std::fabs(cached.response[i] - ref), (phaseMode ? 4 : 32) * eps * scale) << "point " << i;
            }
        }
    }
}

// A 0 dB peak or shelf, and Flat, must give exactly 0 at every point, in both modes and across
// extreme frequencies and Q. The response is filled with 1 first, so a point left unwritten fails.
TEST(SectionResponse, PeakAndShelvesAtZeroGainAreExactlyFlat)
{
    for (int type : {PeakingEq, LowShelf, HighShelf, Flat}) {
        for (double freq : {19.69, 1000.0, 20160.0}) {
            for (double q : {0.4, 3.0, 128.0}) {
                for (bool phase : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "type " << type << " " << freq << " Hz Q " << q << " phase " << phase);
                    LFilterSection s;
                    s.phaseMode = phase;
                    s.response.fill(1.0);
                    s.SetParam(0.0, freq, q, type);
                    for (double v : s.response)
                        ASSERT_EQ(v, 0.0);
                }
            }
        }
    }
}

// The prototype's cut is the reciprocal of its boost, so the cut's dB curve is the boost's
// negated, within 1e-9.
TEST(SectionResponse, CutMirrorsBoostOfTheSameGain)
{
    for (int type : {PeakingEq, LowShelf, HighShelf}) {
        for (double g : {0.5, 6.0, 12.0}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " gain " << g);
            LFilterSection boost, cut;
            boost.SetParam(g, 800.0, 1.4, type);
            cut.SetParam(-g, 800.0, 1.4, type);
            double peak = 0;
            for (int i = 0; i < kResponsePoints; ++i) {
                ASSERT_NEAR(cut.response[i], -boost.response[i], 1e-9) << i;
                peak = std::max(peak, boost.response[i]);
            }
            // The boost reaches its gain: at the centre, below or above the shelf.
            const double reached = type == PeakingEq ? peak
                                   : type == LowShelf ? boost.response[0]
                                                      : boost.response[kResponsePoints - 1];
            // Point 0 is 1 Hz, and the last point is just under 48 kHz, which the bilinear mapping
            // sends far above an 800 Hz shelf.
            EXPECT_NEAR(reached, g, 0.01);
        }
    }
}

// A high-shelf cut starts at 0 dB at 1 Hz and ends at its -6 dB gain at the top point.
TEST(SectionResponse, HighShelfCutRunsFromZeroToItsGain)
{
    LFilterSection s;
    s.SetParam(-6.0, 2000.0, 0.71, HighShelf);
    EXPECT_NEAR(s.response[0], 0.0, 1e-6);
    EXPECT_NEAR(s.response[kResponsePoints - 1], -6.0, 0.01);
    // Without the overshoot of a Q above 0.707 it falls steadily.
    s.SetParam(-6.0, 2000.0, 0.5, HighShelf);
    for (int i = 1; i < kResponsePoints; ++i)
        ASSERT_LE(s.response[i], s.response[i - 1] + 1e-12) << i;
    EXPECT_NEAR(s.response[kResponsePoints - 1], -6.0, 0.01);
}

// Both all-passes keep 0 dB everywhere. In phase, the first-order one lags by 0 to 180 degrees;
// the second-order one lags at and below its frequency and leads above it, each within half a
// turn.
TEST(SectionResponse, AllPassesKeepMagnitudeAndPutPhaseOnTheirBranch)
{
    for (double freq : {40.0, 1000.0, 17000.0}) {
        SCOPED_TRACE(freq);
        LFilterSection first, second;
        first.SetParam(0, freq, 1.0, AllPass1);
        second.SetParam(0, freq, 2.0, AllPass2);
        for (int i = 0; i < kResponsePoints; ++i) {
            ASSERT_NEAR(first.response[i], 0.0, 1e-9) << i;
            ASSERT_NEAR(second.response[i], 0.0, 1e-9) << i;
        }
        // Setting the flag recomputes nothing, so CalcResponse is called explicitly.
        first.phaseMode = second.phaseMode = true;
        first.CalcResponse();
        second.CalcResponse();
        const auto& grid = ResponseGrid::Get();
        for (int i = 0; i < kResponsePoints; ++i) {
            ASSERT_GE(first.response[i], -18.0) << i;
            ASSERT_LE(first.response[i], 0.0) << i;
            // Splits by grid frequency, so the side of the section frequency is exact for each
            // point.
            if (grid.freq[i] > freq) {
                ASSERT_GT(second.response[i], 0.0) << i;
                ASSERT_LE(second.response[i], 18.0) << i;
            } else {
                ASSERT_LE(second.response[i], 0.0) << i;
                ASSERT_GE(second.response[i], -18.0) << i;
            }
        }
    }
}

TEST(SectionResponse, UnknownTypeIsFlatWhateverWasDesignedBefore)
{
    // A steep design first, as the previous section of any plot might be.
    LFilterSection before;
    before.SetParam(12.0, 500.0, 8.0, PeakingEq);
    // Tests -1 and 1000, plus 0 and 18, just outside the known types: each design fails and each
    // response is exactly 0.
    for (int type : {-1, 0, 18, 1000}) {
        SCOPED_TRACE(type);
        LFilterSection s;
        s.type = type;
        // Non-zero values, so the zeroing on failure shows.
        BiquadCoeffs c{2, 3, 4, 5, 6, 7};
        EXPECT_FALSE(s.DesignBiquad(c));
        EXPECT_EQ(c, BiquadCoeffs{});
        for (bool phase : {false, true}) {
            s.phaseMode = phase;
            s.response.fill(5.0);
            s.SetParam(12.0, 500.0, 8.0, type);
            for (double v : s.response)
                ASSERT_EQ(v, 0.0);
            // The per-point evaluation must give the same 0 as the grid path.
            s.CalcResponsePerPoint();
            for (double v : s.response)
                ASSERT_EQ(v, 0.0);
        }
    }
    // A known type designs successfully, with a0 of exactly 1, from a new section's default
    // values.
    LFilterSection known;
    known.type = LowPass2;
    BiquadCoeffs c;
    EXPECT_TRUE(known.DesignBiquad(c));
    EXPECT_EQ(c.a0, 1.0);
}

// Each thread copies its reference onto the heap and recomputes it up to 200 times, stopping at
// the first result that differs from the reference. Each flag has one writer and is read only
// after join.
TEST(SectionResponse, SectionsComputedAtOnceOnTwoThreadsKeepTheirOwnDesign)
{
    LFilterSection peakRef, passRef;
    peakRef.SetParam(9.0, 300.0, 4.0, PeakingEq);
    passRef.SetParam(0.0, 5000.0, 0.71, HighPass2);
    auto run = [](const LFilterSection* expected, bool* ok) {
        auto model = std::make_unique<LFilterSection>(*expected);
        for (int k = 0; k < 200 && *ok; ++k) {
            model->response.fill(0.0);
            model->CalcResponse();
            *ok = model->response == expected->response;
        }
    };
    bool okPeak = true, okPass = true;
    std::thread a(run, &peakRef, &okPeak);
    std::thread b(run, &passRef, &okPass);
    a.join();
    b.join();
    EXPECT_TRUE(okPeak);
    EXPECT_TRUE(okPass);
}

// An out-of-range parameter set, with a and b in single precision as the section stores them.
struct Degenerate {
    const char* name;
    double gain;
    double freq;
    double q;
    float a;
    float b;
};

// Every type from PeakingEq to AllPass2, in both modes, must give finite values within +-36 phase
// units or kResponseLimitDb, with a finite per-point reference too. In the last case a = 0 makes
// the LowPass2Proto prototype 1/(1 + p^2), which is infinite at p = j. That is the corner, which
// lies exactly on grid point 3000.
TEST(SectionResponse, ValuesOutOfRangeGiveFiniteResponses)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float finf = std::numeric_limits<float>::infinity();
    const Degenerate cases[] = {
        {"freq 0", 6, 0, 1, 1, 1},
        {"freq negative", 6, -500, 1, 1, 1},
        {"freq at nyquist", 6, 48000, 1, 1, 1},
        {"freq above nyquist", 6, 1e9, 1, 1, 1},
        {"freq nan", 6, nan, 1, 1, 1},
        {"freq inf", 6, inf, 1, 1, 1},
        {"q 0", 6, 1000, 0, 1, 1},
        {"q negative", 6, 1000, -2, 1, 1},
        {"q inf", 6, 1000, inf, 1, 1},
        {"q nan", 6, 1000, nan, 1, 1},
        {"gain huge", 1e6, 1000, 1, 1, 1},
        {"gain -inf", -inf, 1000, 1, 1, 1},
        {"gain nan", nan, 1000, 1, 1, 1},
        {"coeffs 0", 0, 1000, 1, 0, 0},
        {"coeffs negative", 0, 1000, 1, -1, -1},
        {"coeffs inf", 0, 1000, 1, finf, finf},
        {"corner on a grid point, undamped", 0, ResponseGrid::Frequency(3000), 1, 0, 0},
    };
    for (const Degenerate& d : cases) {
        for (int type = PeakingEq; type <= AllPass2; ++type) {
            for (bool phase : {false, true}) {
                SCOPED_TRACE(testing::Message() << d.name << ", type " << type << ", phase " << phase);
                LFilterSection s;
                s.phaseMode = phase;
                s.SetParamWithCoeffs(d.gain, d.freq, d.q, type, d.a, d.b);
                LFilterSection reference = s;
                reference.CalcResponsePerPoint();
                for (int i = 0; i < kResponsePoints; ++i) {
                    ASSERT_TRUE(std::isfinite(s.response[i])) << i;
                    ASSERT_LE(std::fabs(s.response[i]), phase ? 36.0 : kResponseLimitDb) << i;
                    ASSERT_TRUE(std::isfinite(reference.response[i])) << i;
                }
            }
        }
    }
}

// The Design getters clamp what they return: -1e6 dB to -kMaxDesignGain, -3 Hz to
// kMinDesignFrequency, Q 0 to kMinDesignQ, a = 0 to kMinPrototypeCoeff and b = 5000 to
// kMaxPrototypeCoeff.
TEST(SectionResponse, DesignValuesAreClampedWhereUsed)
{
    LFilterSection s;
    s.SetParamWithCoeffs(-1e6, -3.0, 0.0, PeakingEq, 0.0f, 5000.0f);
    // The stored values stay as set.
    EXPECT_EQ(s.gain, -1e6);
    EXPECT_EQ(s.freq, -3.0);
    EXPECT_EQ(s.q, 0.0);
    EXPECT_EQ(s.DesignGain(), -kMaxDesignGain);
    EXPECT_EQ(s.DesignFrequency(), kMinDesignFrequency);
    EXPECT_EQ(s.DesignQ(), kMinDesignQ);
    EXPECT_EQ(s.DesignCoeffA(), kMinPrototypeCoeff);
    EXPECT_EQ(s.DesignCoeffB(), kMaxPrototypeCoeff);
    // A clamped design is the design of the clamped values.
    LFilterSection clamped;
    clamped.SetParamWithCoeffs(-kMaxDesignGain, kMinDesignFrequency, kMinDesignQ, PeakingEq, 0.001f, 1000.0f);
    // Equal designs show that the result depends only on the clamped values, not on how far
    // outside the stored ones lie.
    EXPECT_EQ(s.Design(), clamped.Design());
    s.freq = 1e7;
    EXPECT_EQ(s.DesignFrequency(), kMaxDesignFrequency);
}

// Grid point i is 48000^(i/4096) Hz: 1 Hz at 0 and just under 48 kHz at 4095. w is pi f / 48000,
// the angle per sample at 96 kHz. cosW and sin2W must equal std::cos(-w) and std::sin(-2w)
// exactly.
TEST(ResponseGrid, PointsAndBins)
{
    const auto& g = ResponseGrid::Get();
    EXPECT_EQ(g.freq[0], 1.0);
    EXPECT_NEAR(g.freq[4095], 48000.0 * std::pow(48000.0, -1.0 / 4096), 1e-6);
    for (int i : {0, 1, 1000, 2048, 4095}) {
        EXPECT_NEAR(g.freq[i], prototype::GridFrequency(i), 1e-10 * g.freq[i]) << i;
        EXPECT_NEAR(g.w[i], std::numbers::pi * g.freq[i] / 48000.0, 1e-15) << i;
        EXPECT_EQ(g.cosW[i], std::cos(-g.w[i])) << i;
        EXPECT_EQ(g.sin2W[i], std::sin(-2 * g.w[i])) << i;
        // The bin of a grid frequency is its index.
        EXPECT_NEAR(FrequencyToBin(g.freq[i]), i, 1e-9) << i;
    }
    // 1000 Hz lies at bin 4096 x 3 / log10(48000), about 2624.9.
    EXPECT_NEAR(FrequencyToBin(1000.0), 4096 * 3 / std::log10(48000.0), 1e-9);
    // Zero, negative, infinite and NaN frequencies all give a finite bin, and 0 Hz gives bin 0.
    for (double f : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isfinite(FrequencyToBin(f))) << f;
    EXPECT_EQ(FrequencyToBin(0.0), 0.0);
}

// FixSectionPhase moves a value on the wrong side of zero for its type by half a turn (18 units)
// into PhaseWindowStart's window, so HighPass2 -3 becomes 15 and LowPass2 4 becomes -14. The
// second-order all-pass moves up only above its frequency and down only below it. Shelves move
// according to the sign of their gain and not at all at 0 dB. Peaks, band-pass and the first-order
// prototypes keep their input.
TEST(SectionResponse, PhaseFixUpsByType)
{
    struct Row {
        int type;
        double gain;
        bool above;
        double in;
        double out;
    };
    const Row rows[] = {
        {HighPass2, 0, false, -3, 15},      {HighPass2Proto, 0, false, 3, 3},   {HighPass2ProtoAB, 0, false, -0.5, 17.5},
        {LowPass2, 0, false, 4, -14},       {LowPass2Proto, 0, false, -4, -4},  {LowPass2ProtoAB, 0, false, 9, -9},
        {AllPass1, 0, false, 2, -16},       {AllPass2, 0, false, 2, -16},       {AllPass2, 0, true, 2, 2},
        {AllPass2, 0, true, -5, 13},        {AllPass2, 0, false, -5, -5},       {LowShelf, 3, false, 2, -16},
        {LowShelf, 3, false, -2, -2},       {LowShelf, -3, false, -2, 16},      {LowShelf, -3, false, 2, 2},
        {LowShelf, 0, false, 2, 2},         {HighShelf, 3, false, -2, 16},      {HighShelf, -3, false, 2, -16},
        {HighShelf, 3, false, 2, 2},        {HighShelf, -3, false, -2, -2},     {PeakingEq, 6, false, -7, -7},
        {BandPass, 0, false, 8, 8},         {HighPass1Proto, 0, true, -8, -8}, {LowPass1Proto, 0, true, 8, 8},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FixSectionPhase(r.type, r.gain, r.above, r.in), r.out)
            << "type " << r.type << " gain " << r.gain << " above " << r.above << " in " << r.in;
}

} // namespace
