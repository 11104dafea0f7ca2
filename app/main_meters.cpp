// The level meters: a poll every 300 ms while online, the level reply shown
// on the strips and on the gate, compressor and matrix windows, and the
// reset that empties them all.
#include "main_window.h"

#include "conversions.h"
#include "level_bar.h"
#include "window_lists.h"

#include <QLabel>

namespace {
constexpr int kEmptyDb = -55;
const char* const kInputLetters[] = {"A", "B", "C", "D"};
} // namespace

void TfmMain::tmInLevelDetTimer()
{
    SendCommand(CM_MCS_CMD(GetDeviceId(), code::CM_MCS_READ_LEVEL), false, kFramed);
}

void TfmMain::StartMeters() { tmInLevelDet->Start(); }

void TfmMain::StopMeters() { tmInLevelDet->Stop(); }

void TfmMain::OnLevelReply(const LBytes& data)
{
    const int limiterBits = At(data, 12);
    const auto& lists = LWindowLists::Get();
    for (int i = 0; i < kChannelCount; ++i) {
        const int db = static_cast<std::int8_t>(At(data, std::size_t(i)));
        if (i < kInputCount) {
            lists.ShowLevel(i, db);
            auto* bar = LFindControl<LLevelBar>(this, QStringLiteral("pbLevelIn") + QLatin1String(kInputLetters[i]));
            if (!bar)
                return; // the strips are not there: the meters stop here
            bar->SetPosition(InputMeterPosition(db));
            continue;
        }
        const int n = i - kInputCount + 1;
        lists.ShowLevel(i, db);
        // A compressor at ratio 1.0 never limits, whatever the bit says.
        const bool limiting = (limiterBits >> (n - 1) & 1) != 0 && unitControl->GetCompParams(i).ratio != 0;
        auto* limit = LFindControl<LLevelBar>(this, QStringLiteral("pbLimitOut%1").arg(n));
        auto* level = LFindControl<LLevelBar>(this, QStringLiteral("pbLevelOut%1").arg(n));
        if (!limit || !level)
            return;
        limit->SetPosition(limiting ? 100 : 0);
        lists.ShowLimit(i, limiting ? 100 : 0);
        level->SetPosition(OutputMeterPosition(db));
    }
}

void TfmMain::ResetMeters()
{
    // The strips first; like the level reply, the reset stops at a strip
    // meter that is not there.
    for (int i = 0; i < kInputCount; ++i) {
        auto* bar = LFindControl<LLevelBar>(this, QStringLiteral("pbLevelIn") + QLatin1String(kInputLetters[i]));
        if (!bar)
            return;
        bar->SetPosition(kEmptyDb);
    }
    for (int n = 1; n <= kOutputCount; ++n) {
        auto* level = LFindControl<LLevelBar>(this, QStringLiteral("pbLevelOut%1").arg(n));
        auto* limit = LFindControl<LLevelBar>(this, QStringLiteral("pbLimitOut%1").arg(n));
        if (!level || !limit)
            return;
        level->SetPosition(kEmptyDb);
        limit->SetPosition(0);
    }
    // Then the matrix, gate and compressor windows.
    const auto& lists = LWindowLists::Get();
    for (int i = 0; i < kChannelCount; ++i) {
        lists.ShowLevel(i, kEmptyDb);
        if (i >= kInputCount)
            lists.ShowLimit(i, 0);
    }
    for (const char* name : {"lbInSource", "ledInSource"})
        if (auto* w = LFindControl<QWidget>(this, QString::fromLatin1(name)))
            w->hide();
}
