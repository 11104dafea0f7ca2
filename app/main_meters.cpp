// The level meters: a poll every 300 ms while online, the level reply shown
// on the strips and on the gate, compressor and matrix windows, and the
// reset that empties them all.
#include "main_window.h"

#include "conversions.h"
#include "level_bar.h"
#include "main_strip_parts.h"
#include "strip_widgets.h"
#include "window_lists.h"

#include <QLabel>

namespace {
constexpr int kEmptyDb = -55;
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
        lists.ShowLevel(i, db);
        if (!strips_)
            continue; // the strips are not there: only the other windows show levels
        if (i < kInputCount) {
            strips_->level[std::size_t(i)]->SetPosition(InputMeterPosition(db));
            continue;
        }
        const int n = i - kInputCount + 1;
        // A compressor at ratio 1.0 never limits, whatever the bit says.
        const bool limiting = (limiterBits >> (n - 1) & 1) != 0 && unitControl->GetCompParams(i).ratio != 0;
        strips_->limit[std::size_t(i)]->SetPosition(limiting ? 100 : 0);
        lists.ShowLimit(i, limiting ? 100 : 0);
        strips_->level[std::size_t(i)]->SetPosition(OutputMeterPosition(db));
    }
}

void TfmMain::ResetMeters()
{
    // The strips first, then the matrix, gate and compressor windows.
    if (strips_) {
        for (int i = 0; i < kChannelCount; ++i) {
            strips_->level[std::size_t(i)]->SetPosition(kEmptyDb);
            if (i >= kInputCount)
                strips_->limit[std::size_t(i)]->SetPosition(0);
        }
    }
    const auto& lists = LWindowLists::Get();
    for (int i = 0; i < kChannelCount; ++i) {
        lists.ShowLevel(i, kEmptyDb);
        if (i >= kInputCount)
            lists.ShowLimit(i, 0);
    }
    if (strips_) {
        strips_->lbInSource->hide();
        strips_->ledInSource->hide();
    }
}
