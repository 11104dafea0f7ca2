// The read of the processor's current image in blocks, fed reply by reply:
// an edit sent while the blocks are read makes the editor read them again
// (the blocks read before the edit do not hold it), a stray block reply does
// not make it forget the edit, and edits that never stop do not keep the
// read going for ever, nor are they lost when it ends.
#include "application.h"
#include "main_window.h"
#include "sim_frame.h"
#include "window_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording_main.h"

namespace {

class FedMain : public apptest::RecordingMain {
public:
    using RecordingMain::RecordingMain;
    void Reply(std::uint8_t code, const LBytes& data) { OnDeviceFrame(sim::SimReply(GetDeviceId(), code, data), 0); }
};

// What a step of the test does.
enum class Do { Block, Edit, StrayBlock };
struct Step {
    Do what;
    int block = 0;
};

struct ReadCase {
    const char* name;
    std::vector<Step> steps; // after the read has started (block 0 asked for)
    int readsOfBlockZero;    // times block 0 is asked for in all
    bool imageTaken;         // the model holds the processor's image at the end
    // The read that was taken had an edit of its own: the model keeps the
    // edited band (the processor took the edit after the block that holds
    // it had been read), else it holds the band the blocks brought.
    bool lastEditKept;
};

std::vector<Step> WholeRead()
{
    std::vector<Step> steps;
    for (int b = 0; b < kBlockCount; ++b)
        steps.push_back({Do::Block, b});
    return steps;
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ReadCase> Cases()
{
    const std::vector<Step> edit = {{Do::Edit}};
    // An edit after block 9: a second read follows, which is taken.
    std::vector<Step> editMidway = WholeRead();
    editMidway.insert(editMidway.begin() + 10, {Do::Edit});
    // The edit goes out while block 0 is awaited, then a stray block reply
    // comes: block 0 stays awaited, asked for no second time, and the edit
    // still has the blocks read again.
    const std::vector<Step> strayAfterEdit = std::vector<Step>{{Do::Edit}, {Do::StrayBlock, 5}} + WholeRead();
    return {
        {"no edit: one read, taken", WholeRead(), 1, true, false},
        {"an edit midway: read again, then taken", editMidway + WholeRead(), 2, true, false},
        {"an edit before a stray reply is not forgotten", strayAfterEdit + WholeRead(), 2, true, false},
        {"edits in every read: at most three reads more", edit + WholeRead() + edit + WholeRead() + edit + WholeRead() +
                                                             edit + WholeRead(),
         4, true, true},
    };
}

class ImageReadTest : public apptest::RecordingMainTestOf<FedMain, ::testing::TestWithParam<ReadCase>> {
protected:
    void SetUp() override
    {
        RecordingMainTestOf::SetUp();
        window->connected = true;
    }
    int ReadsOfBlockZero() const
    {
        int n = 0;
        for (const LCmd& cmd : window->sent)
            if (cmd.GetCode() == code::CM_MCS_READ_CURRENT_BLOCK && cmd.GetData() == LBytes{0})
                ++n;
        return n;
    }
};

TEST_P(ImageReadTest, EditsDuringTheReadAreNotLost)
{
    const ReadCase& c = GetParam();
    // The processor's image: a gain the model does not have.
    LUnitControl theirs(nullptr);
    theirs.SetGain(5, 199);
    const LImageBytes image = ImageToBytes(theirs.Image());
    ASSERT_NE(window->unitControl->GetGain(5), 199);

    // A recall's acknowledgement starts the read of the image.
    window->jobStep = JOB_RECALL;
    window->Reply(code::CM_MCS_ACK, {});
    ASSERT_EQ(ReadsOfBlockZero(), 1);

    LPeqBand band;
    band.gainCode = 100;
    auto blockReply = [&](int b) {
        LBytes data = {static_cast<std::uint8_t>(b)};
        for (int i = 0; i < kBlockDataSize; ++i) {
            const std::size_t at = std::size_t(b) * kBlockDataSize + std::size_t(i);
            data.push_back(at < image.size() ? image[at] : 0);
        }
        window->Reply(code::CM_MCS_CURRENT_BLOCK, data);
    };
    for (const Step& step : c.steps) {
        switch (step.what) {
        case Do::Block:
        case Do::StrayBlock:
            blockReply(step.block);
            break;
        case Do::Edit:
            band.gainCode = static_cast<std::uint16_t>(band.gainCode + 1);
            window->unitControl->SetPeqBand(0, 1, band, 0);
            break;
        }
    }
    EXPECT_EQ(ReadsOfBlockZero(), c.readsOfBlockZero);
    EXPECT_EQ(window->unitControl->GetGain(5) == 199, c.imageTaken);
    const LPeqBand kept = window->unitControl->GetPeqBand(0, 1);
    const LPeqBand read = theirs.GetPeqBand(0, 1);
    ASSERT_NE(band.gainCode, read.gainCode);
    EXPECT_EQ(kept.gainCode, c.lastEditKept ? band.gainCode : read.gainCode);
    // The read has ended once: its closing keep-alive went out once.
    int keepAlives = 0;
    for (const LCmd& cmd : window->sent)
        keepAlives += cmd.GetCode() == code::CM_MCS_KEEP_ALIVE ? 1 : 0;
    EXPECT_EQ(keepAlives, 1);
}

INSTANTIATE_TEST_SUITE_P(Reads, ImageReadTest, ::testing::ValuesIn(Cases()),
                         apptest::CaseName());

} // namespace
