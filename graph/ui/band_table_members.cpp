#include "band_table_members.h"

#include "filter_tables.h"

namespace {

const QString kBypassCaption = QStringLiteral("   BYPASS   ");
const QStringList kTitles = {"EQ", "Frequency", "Q", "Gain", "Type", "Bypass"};

// Colours written as 0x00BBGGRR.
QColor FromBgr(unsigned bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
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
    LBandTableKind kind;
    kind.rows = 15;
    kind.size = {490, 420};
    kind.typeNames = {" Peak       ", " Low Shelf  ", " High Shelf ", " Low Cut    ", " High Cut   "};
    kind.bypassCaption = kBypassCaption;
    kind.titles = kTitles;
    kind.halfDbGain = true;
    kind.cFormatTexts = false;
    kind.snap = band_text::SnapStyle::ThreeDigits;
    kind.singlePrecision = true;
    kind.channelSetterRepaints = true;
    kind.freqSetterLimits = true;
    for (unsigned bgr : {0x0000FFu, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u, 0x00FF00u, 0xFF0000u, 0xF0CAA6u, 0x800080u,
                         0x808000u, 0x000080u, 0xF0FBFFu, 0x008080u, 0x808080u, 0xC0C0C0u, 0x000000u})
        kind.numberColors.push_back(FromBgr(bgr));
    return kind;
}

TMyPEQHpLp::TMyPEQHpLp(QWidget* parent) : LFullBandTable(MakeKind(), parent)
{
}

LBandTableKind TMyPEQ::MakeKind()
{
    LBandTableKind kind;
    kind.rows = 15;
    kind.size = {490, 220};
    kind.typeNames = {"Peak", "Low Shelf", "High Shelf"};
    kind.bypassCaption = QStringLiteral("ByPass");
    kind.titles = {"EQ", "Frequency", "Q", "Gain", "Type"};
    kind.halfDbGain = true;
    kind.cFormatTexts = false;
    kind.snap = band_text::SnapStyle::Shortest;
    kind.dialect = band_text::Dialect::Strict;
    kind.singlePrecision = true;
    kind.channelSetterRepaints = true;
    kind.freqSetterLimits = true;
    kind.simple = true;
    // Rows past the ten colours go on around them.
    for (unsigned bgr :
         {0x0000FFu, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u, 0x00FF00u, 0xFF0000u, 0xF0CAA6u, 0x800080u, 0x808000u, 0x000080u})
        kind.numberColors.push_back(FromBgr(bgr));
    return kind;
}

TMyPEQ::TMyPEQ(QWidget* parent) : LBandTable(MakeKind(), parent)
{
}
