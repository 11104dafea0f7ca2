#include "band_table_demo.h"

#include "band_table_members.h"
#include "theme.h"

namespace {

struct DemoBand {
    double hz;
    int qIndex;
    double db;
    int type;
    bool bypassed;
};

// Low shelf, four peaks, high shelf and a high cut; the 3.15 kHz dip is
// bypassed.
constexpr DemoBand kBands[] = {
    {63.0, 10, 3.0, 1, false},   {160.0, 22, -2.5, 0, false}, {400.0, 28, -1.5, 0, false},
    {1200.0, 16, 1.0, 0, false}, {3150.0, 40, -3.0, 0, true}, {8000.0, 10, 2.0, 2, false},
    {16000.0, 10, 0.0, 4, false},
};

} // namespace

QWidget* MakeBandTableDemo(QWidget* parent)
{
    auto* table = new TMyPEQAllpass(parent);
    table->setObjectName(QStringLiteral("peqDemo"));
    table->SetChannelNumber(7);
    table->SetTitleVisable(true);
    table->SetUpdownVisable(true);
    table->SetLabelColor(LTheme::kTextDim);
    table->SetEditBackColor(LTheme::kGroove);
    table->SetBypassBackColor(LTheme::kFace);
    // The first layout puts every type list back to its first entry, so the
    // table is laid out at its size before the bands go in.
    table->resize(620, 254);
    table->RePaint();
    // Change colours the bypass keys only while a handler is bound.
    table->OnChange = [](QObject*) {};
    for (int row = 0; row < 7; ++row) {
        const DemoBand& b = kBands[row];
        table->SetEqParamValue(row, b.hz, b.qIndex, b.db, b.type, b.bypassed);
    }
    table->SetNowIndex(2);
    return table;
}
