// The band tables' number rules: texts typed into a frequency, Q or gain
// cell, and the conversions and snaps that get any number a cell or a
// setter may be handed.
//
// Input: [flags][the rest], flags bit 0: the strict dialect (else lenient).
// The rest is the typed text (UTF-8, any bytes), and, read 8 bytes at a
// time, the numbers handed to the conversions.
#include "band_text_rules.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace bt = band_text;

namespace {

void CheckTexts(std::string_view text, bt::Dialect dialect)
{
    const bt::Entry freq = bt::ReadFrequencyText(text, dialect);
    const bt::Entry q = bt::ReadQText(text, dialect);
    const bt::Entry tenth = bt::ReadTenthGainText(text);
    const bt::Entry half = bt::ReadHalfGainText(text, dialect);
    if (text.empty())
        FUZZ_CHECK(!freq.accepted && !q.accepted && !tenth.accepted && !half.accepted);
    if (freq.accepted)
        FUZZ_CHECK(freq.value >= 0 && freq.value <= bt::kFreqIndexMax);
    if (q.accepted)
        FUZZ_CHECK(q.value >= 0 && q.value <= bt::kQIndexMax);
    if (tenth.accepted)
        FUZZ_CHECK(tenth.value >= -120 && tenth.value <= 120);
    if (half.accepted)
        FUZZ_CHECK(half.value >= -24 && half.value <= 24);
    if (dialect == bt::Dialect::Strict) {
        // What the strict dialect takes, the lenient one takes alike.
        const bt::Entry lf = bt::ReadFrequencyText(text, bt::Dialect::Lenient);
        const bt::Entry lq = bt::ReadQText(text, bt::Dialect::Lenient);
        const bt::Entry lh = bt::ReadHalfGainText(text, bt::Dialect::Lenient);
        if (freq.accepted)
            FUZZ_CHECK(lf.accepted && lf.value == freq.value);
        if (q.accepted)
            FUZZ_CHECK(lq.accepted && lq.value == q.value);
        if (half.accepted)
            FUZZ_CHECK(lh.accepted && lh.value == half.value);
    }
}

void CheckNumber(double v, std::uint8_t extra)
{
    // Every double is defined input here (UndefinedBehaviorSanitizer checks
    // the conversions to int).
    const int t = bt::TruncToInt(v);
    if (std::isnan(v))
        FUZZ_CHECK(t == 0);
    FUZZ_CHECK(t >= -1000000000 && t <= 1000000000);
    for (const bool inKHz : {false, true}) {
        const int index = MyPeqFreqToIndex(v, inKHz);
        FUZZ_CHECK(index >= 0 && index <= bt::kFreqIndexMax);
        if (std::isnan(v) || v <= 0)
            FUZZ_CHECK(index == 0);
    }
    FUZZ_CHECK(MyPeqQToIndex(v) >= 0);
    for (const auto style : {bt::SnapStyle::TwoDecimals, bt::SnapStyle::ThreeDigits, bt::SnapStyle::Shortest}) {
        const int p = bt::SnapFrequencyPosition(v, style);
        if (std::isnan(v) || v <= 0)
            FUZZ_CHECK(p == bt::kFreqPositionMin);
        else if (std::isinf(v))
            FUZZ_CHECK(p == bt::kFreqPositionMax);
    }
    (void)bt::TenthGainPosition(v);
    (void)bt::TenthGainPositionMirrored(v);
    (void)bt::HalfGainPosition(static_cast<float>(v));
    const int position = t;
    const double f = bt::FreqOfPosition(position);
    FUZZ_CHECK(f >= bt::FreqOfPosition(bt::kFreqPositionMin) && f <= bt::FreqOfPosition(bt::kFreqPositionMax));
    (void)bt::FreqOfPositionPow2(position);
    (void)bt::QOfPosition(position);
    (void)MyPeqIndexToQ(extra);
    if (std::isfinite(v)) {
        FUZZ_CHECK(bt::ShortestText(v).find_first_of("eE") == std::string::npos);
        (void)bt::ThreeDigitText(v);
        (void)bt::FixedText(v, extra % 20);
        (void)bt::FrequencyText(v);
    }
    // Every grid frequency, also carried in single precision, snaps to its
    // own position in every style.
    const int index = extra % (bt::kFreqIndexMax + 1);
    const double hz = MyPeqIndexToFreq(index);
    for (const auto style : {bt::SnapStyle::TwoDecimals, bt::SnapStyle::ThreeDigits, bt::SnapStyle::Shortest}) {
        FUZZ_CHECK(bt::SnapFrequencyPosition(hz, style) == index - bt::kFreqIndexOffset);
        FUZZ_CHECK(bt::SnapFrequencyPosition(double(float(hz)), style) == index - bt::kFreqIndexOffset);
    }
    FUZZ_CHECK(MyPeqFreqToIndex(hz, false) == index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bt::Dialect dialect = (data[0] & 1) ? bt::Dialect::Strict : bt::Dialect::Lenient;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckTexts(text, dialect);
    for (std::size_t at = 1; at + 8 <= size; at += 8) {
        double v;
        std::memcpy(&v, data + at, sizeof v);
        CheckNumber(v, data[at]);
    }
    return 0;
}
