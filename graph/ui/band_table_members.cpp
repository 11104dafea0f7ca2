#include "band_table_members.h"

#include "filter_tables.h"

#include <iterator>

namespace {

const QString kBypassCaption = QStringLiteral("   BYPASS   ");
const QStringList kTitles = {"EQ", "Frequency", "Q", "Gain", "Type", "Bypass"};

// Row-number colours of the fifteen-row tables, written as 0x00BBGGRR: red,
// yellow, fuchsia, aqua, lime, blue, sky blue, purple, teal, maroon, cream,
// olive, gray, silver, black. The plain table takes the first ten.
constexpr unsigned kFifteenRowColors[] = {0x0000FFu, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u, 0x00FF00u,
                                          0xFF0000u, 0xF0CAA6u, 0x800080u, 0x808000u, 0x000080u,
                                          0xF0FBFFu, 0x008080u, 0x808080u, 0xC0C0C0u, 0x000000u};

// The first `count` of those colours.
std::vector<QColor> FifteenRowColors(std::size_t count)
{
    std::vector<QColor> out;
    for (std::size_t i = 0; i < count && i < std::size(kFifteenRowColors); ++i) {
        const unsigned bgr = kFifteenRowColors[i];
        out.emplace_back(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                         static_cast<int>((bgr >> 16) & 0xFF));
    }
    return out;
}

std::vector<QColor> MarkerColors()
{
    std::vector<QColor> out;
    for (const LRgb& c : BlockColors)
        out.emplace_back(c.r, c.g, c.b);
    return out;
}

LBandTableKind FiftyRows(QStringList types)
{
    LBandTableKind kind;
    kind.rows = 50;
    kind.size = {490, 420};
    kind.typeNames = std::move(types);
    kind.bypassCaption = kBypassCaption;
    kind.titles = kTitles;
    kind.numberColors = MarkerColors(); // rows past its 42 entries go on around it
    return kind;
}

// What the two fifteen-row tables share: gain in 0.5 dB steps, Q and gain
// in the shortest forms, single-precision arguments with frequencies
// 1000 * 2^(p/30), frequency setters limited to the grid, and a row count
// that repaints instead of firing Change.
LBandTableKind FifteenRows(QSize size, QStringList types, band_text::SnapStyle snap)
{
    LBandTableKind kind;
    kind.rows = 15;
    kind.size = size;
    kind.typeNames = std::move(types);
    kind.halfDbGain = true;
    kind.cFormatTexts = false;
    kind.snap = snap;
    kind.singlePrecision = true;
    kind.channelSetterRepaints = true;
    kind.freqSetterLimits = true;
    return kind;
}

} // namespace

LBandTableKind TMyPEQAllpass::MakeKind()
{
    return FiftyRows({" Peak       ", " Low Shelf  ", " High Shelf ", " Low Cut    ", " High Cut   ", " Allpass 1  ",
                      " Allpass 2  "});
}

TMyPEQAllpass::TMyPEQAllpass(QWidget* parent) : LFullBandTable(MakeKind(), parent)
{
}

LBandTableKind TMyPEQType8::MakeKind()
{
    return FiftyRows({" Peak       ", " Low Shelf  ", " High Shelf ", " HPF -6dB   ", " HPF -12dB  ", " LPF -6dB   ",
                      " LPF -12dB  ", " Allpass 1  ", " Allpass 2  "});
}

TMyPEQType8::TMyPEQType8(QWidget* parent) : LFullBandTable(MakeKind(), parent)
{
}

LBandTableKind TMyPEQGain::MakeKind()
{
    LBandTableKind kind =
        FiftyRows({" Peak       ", " Low Shelf  ", " High Shelf ", " Low Cut    ", " High Cut   "});
    kind.cFormatTexts = false;
    kind.snap = band_text::SnapStyle::ThreeDigits;
    return kind;
}

TMyPEQGain::TMyPEQGain(QWidget* parent) : LFullBandTable(MakeKind(), parent)
{
}

LBandTableKind TMyPEQHpLp::MakeKind()
{
    LBandTableKind kind =
        FifteenRows({490, 420}, {" Peak       ", " Low Shelf  ", " High Shelf ", " Low Cut    ", " High Cut   "},
                    band_text::SnapStyle::ThreeDigits);
    kind.bypassCaption = kBypassCaption;
    kind.titles = kTitles;
    kind.numberColors = FifteenRowColors(15);
    return kind;
}

TMyPEQHpLp::TMyPEQHpLp(QWidget* parent) : LFullBandTable(MakeKind(), parent)
{
}

LBandTableKind TMyPEQ::MakeKind()
{
    LBandTableKind kind =
        FifteenRows({490, 220}, {"Peak", "Low Shelf", "High Shelf"}, band_text::SnapStyle::Shortest);
    kind.bypassCaption = QStringLiteral("ByPass");
    kind.titles = {"EQ", "Frequency", "Q", "Gain", "Type"};
    kind.dialect = band_text::Dialect::Strict;
    kind.simple = true;
    kind.numberColors = FifteenRowColors(10); // rows past the ten colours go on around them
    return kind;
}

TMyPEQ::TMyPEQ(QWidget* parent) : LBandTable(MakeKind(), parent)
{
}
