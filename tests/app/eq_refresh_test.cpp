// The output EQ window reloaded from the model: what its graph shows after
// a refresh depends on the model only, not on what the window showed or
// had selected before, and every band's marker stands at the model's
// frequency and gain.
#include "combo_box.h"
#include "conversions.h"
#include "edit.h"
#include "eq_window.h"
#include "eq_windows.h"
#include "filter_response.h"
#include "plot.h"
#include "recording_main.h"
#include "response_graph.h"

#include <QImage>

#include <cmath>

namespace {

using EqRefresh = apptest::RecordingMainTest;

// Settings of output 1 that differ with `seed`: every type, bypassed bands,
// both crossovers.
void ShapeOutput1(LUnitControl& m, int seed)
{
    for (int b = 0; b < 7; ++b) {
        LPeqBand band;
        band.freqIndex = std::uint16_t((30 + 37 * b + 11 * seed) % 301);
        band.gainCode = std::uint16_t((20 + 29 * b + 53 * seed) % 241);
        band.qIndex = std::uint8_t((5 + 13 * b + 7 * seed) % 101);
        band.type = std::uint8_t((b + seed) % 7);
        m.SetPeqBand(4, b, band, std::uint8_t((b + seed) % 3 == 0));
    }
    LCrossoverParams xo = m.GetCrossoverParams(4);
    xo.highPassFreq = std::uint16_t(20 + 9 * seed);
    xo.highPassType = std::uint8_t((3 + 5 * seed) % 21);
    xo.lowPassFreq = std::uint16_t(280 - 13 * seed);
    xo.lowPassType = std::uint8_t((8 + 3 * seed) % 21);
    m.SetHighPass(4, xo);
    m.SetLowPass(4, xo);
}

} // namespace

TEST_F(EqRefresh, GraphShowsTheModelWhateverItShowedBefore)
{
    ShapeOutput1(*model, 1);
    LEqWindow before(*window, PeqOutKind(1));
    before.FormCreate();
    before.Build();
    before.RefreshFromModel(*model);
    before.cbPeqBand->SetItemIndex(4); // another band selected
    before.cbPeqBandChange();

    ShapeOutput1(*model, 2);
    before.RefreshFromModel(*model);
    LEqWindow fresh(*window, PeqOutKind(1));
    fresh.FormCreate();
    fresh.RefreshFromModel(*model); // kept for the build
    fresh.Build();

    for (int b = 0; b < 7; ++b) {
        SCOPED_TRACE("band " + std::to_string(b + 1));
        const LPeqBand band = model->GetPeqBand(4, b);
        const LFilterSection& s = fresh.plot->Section(b);
        const LFilterSection& t = before.plot->Section(b);
        EXPECT_EQ(s.type, t.type);
        EXPECT_EQ(s.gain, t.gain);
        EXPECT_EQ(s.freq, t.freq);
        EXPECT_EQ(s.q, t.q);
        EXPECT_EQ(s.response, t.response);
        EXPECT_NEAR(s.freq, IndexToFreq(band.freqIndex), IndexToFreq(band.freqIndex) * 0.005);
        // The marker at the band's frequency and gain.
        const double db = CodeToGain(band.gainCode);
        const QPoint at = fresh.fftDraw->GetBlockPos(b);
        EXPECT_NEAR(at.x(), fresh.fftDraw->ScreenX(FrequencyToBin(IndexToFreq(band.freqIndex))), 1.5);
        EXPECT_NEAR(at.y(), fresh.fftDraw->ScreenY(db), 1.5);
        EXPECT_EQ(before.fftDraw->GetBlockPos(b), at);
    }
    for (int section : {Plot::kHighPassTotal, Plot::kLowPassTotal, Plot::kTotal})
        EXPECT_EQ(fresh.plot->Section(section).response, before.plot->Section(section).response) << section;
    // Band 1 selected, the same picture.
    EXPECT_EQ(before.cbPeqBand->ItemIndex(), 0);
    EXPECT_EQ(before.edPeqFrequency->text(), fresh.edPeqFrequency->text());
    EXPECT_EQ(before.edPeqQ->text(), fresh.edPeqQ->text());
    EXPECT_EQ(fresh.fftDraw->plotPage.bitmap, before.fftDraw->plotPage.bitmap);
    EXPECT_EQ(fresh.fftDraw->ScreenImage(), before.fftDraw->ScreenImage());
    EXPECT_FALSE(fresh.fftDraw->ScreenImage().isNull());
}
