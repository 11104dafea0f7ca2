// Chinese names against the processor simulator: names are read as GBK
// bytes, shown decoded on the main window and in the dialogs, and a name the
// user leaves as it shows goes back to the processor byte for byte, also
// bytes that are no GBK character.
#include "bitmap_button.h"
#include "channel_name_dialogs.h"
#include "edit.h"
#include "main_window.h"
#include "preset_dialogs.h"
#include "sim_server.h"
#include "window_lists.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_test_util.h"

using namespace apptest;

namespace {

const QChar kMark(0xFFFD);

// The names the simulated processor holds.
const std::string kBassName("\xB5\xCD\xD2\xF4\xFFL\0\0", 8);   // Chinese, a byte that is no GBK
const std::string kTopName("Top 123\xD6", 8);                   // a lead byte in the last place
const std::string kPresetName("\xCF\xD6\xB3\xA1\xFFLive\xD6    ", 14); // the current image's name
const std::string kStoredName("\xCE\xE8\xCC\xA8 \xFF" "A       ", 14);  // preset U03
const QString kBassText = QString::fromUtf8("\xe4\xbd\x8e\xe9\x9f\xb3") + kMark + QStringLiteral("L");
const QString kTopText = QStringLiteral("Top 123") + kMark;

void PutBytes(sim::LSimImage& image, std::size_t at, const std::string& bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image[at + i] = std::uint8_t(bytes[i]);
}

std::string NameBytes(const LUnitControl::ChannelName& name) { return std::string(name.data(), name.size()); }

class NameBytesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = MakeMainWindow(bus);
        recall = std::make_unique<TfmRecallPreset>(*window);
        store = std::make_unique<TfmStorePreset>(*window);
        storeName = std::make_unique<TfmStoreName>(*window, *recall, *store);
        LWindowLists::Get().SetPresetNameSink([this](int preset, const std::string& name) {
            ShowPresetNameInLists(*recall, *store, preset, name);
        });
        nameDialog = std::make_unique<TfmChannelName>(*window);
        nameList = std::make_unique<TfmChNameList>(*window);

        sim::LSimImage image = sim::LSimProcessor::Factory();
        PutBytes(image, sim::img::Record(4) + sim::img::out::kName, kBassName);
        PutBytes(image, sim::img::Record(1) + sim::img::in::kName, kTopName);
        PutBytes(image, sim::img::kPresetName, kPresetName);
        server.Processor().SetImage(image);
        sim::LSimImage stored = sim::LSimProcessor::Factory();
        PutBytes(stored, sim::img::kPresetName, kStoredName);
        stored[sim::img::kStoredFlag] = 0xFF;
        server.Processor().SetPreset(3, stored);
        server.Processor().SetPresetStored(3, true);
    }
    void TearDown() override
    {
        LWindowLists::Get().Clear();
        nameList.reset();
        nameDialog.reset();
        storeName.reset();
        store.reset();
        recall.reset();
        window.reset();
        fmMain = nullptr;
        server.Stop();
    }

    std::string SimChannelName(int c, std::size_t offset)
    {
        const sim::LSimImage image = server.Processor().Image();
        return std::string(image.begin() + std::ptrdiff_t(sim::img::Record(c) + offset),
                           image.begin() + std::ptrdiff_t(sim::img::Record(c) + offset + 8));
    }
    QLabel* Label(const QString& name) { return window->findChild<QLabel*>(name); }

    LFakeHidBus bus;
    sim::LSimServer server;
    std::unique_ptr<TfmMain> window;
    std::unique_ptr<TfmRecallPreset> recall;
    std::unique_ptr<TfmStorePreset> store;
    std::unique_ptr<TfmStoreName> storeName;
    std::unique_ptr<TfmChannelName> nameDialog;
    std::unique_ptr<TfmChNameList> nameList;
};

TEST_F(NameBytesTest, NamesReadShowDecodedAndTheModelKeepsTheBytes)
{
    ConnectOnline(*window, server);
    EXPECT_EQ(NameBytes(window->GetChannelName(4)), kBassName);
    EXPECT_EQ(NameBytes(window->GetChannelName(1)), kTopName);
    const auto& preset = window->unitControl->GetPresetName();
    EXPECT_EQ(std::string(preset.data(), preset.size()), kPresetName);

    ASSERT_NE(Label(QStringLiteral("lbMatrixChNameOut1")), nullptr);
    EXPECT_EQ(Label(QStringLiteral("lbMatrixChNameOut1"))->text(), kBassText);
    EXPECT_EQ(Label(QStringLiteral("lbMatrixChNameInB"))->text(), kTopText);
    // The row's text pads the name to 14 characters.
    EXPECT_EQ(store->RowName(2), (QString::fromUtf8("\xe8\x88\x9e\xe5\x8f\xb0 ") + kMark + QStringLiteral("A")).leftJustified(14));
    EXPECT_EQ(store->RowBytes(2), kStoredName);
}

// OK on the list of names, as they show, sends nothing; OK on one channel's
// name, as it shows, sends its bytes unchanged.
TEST_F(NameBytesTest, ChannelNamesLeftAsTheyShowGoBackUnchanged)
{
    // The frames are compared one by one: a test process held up past the
    // link's reply timeout would have a name sent twice.
    const HeldLinkTimeout timeout(*window);
    ConnectOnline(*window, server);
    nameList->Show();
    EXPECT_EQ(nameList->edMatrixChName[4]->text(), kBassText);
    EXPECT_EQ(nameList->edMatrixChName[1]->text(), kTopText);
    nameList->btnOK->click();

    for (int c : {4, 1}) {
        nameDialog->SetChannel(c);
        nameDialog->SetNameText(Label(c == 4 ? QStringLiteral("lbMatrixChNameOut1") : QStringLiteral("lbMatrixChNameInB"))->text());
        nameDialog->Show();
        nameDialog->btnOK->click();
    }
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_CHANNEL_NAME) >= 2; }));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    EXPECT_EQ(Sent(server), (std::vector<std::pair<int, int>>{{code::CM_MCS_CHANNEL_NAME, 4},
                                                             {code::CM_MCS_CHANNEL_NAME, 1}}));
    EXPECT_EQ(SimChannelName(4, sim::img::out::kName), kBassName);
    EXPECT_EQ(SimChannelName(1, sim::img::in::kName), kTopName);
    EXPECT_EQ(NameBytes(window->GetChannelName(4)), kBassName);
}

// Storing U03 again under the name it shows keeps the processor's bytes.
TEST_F(NameBytesTest, APresetStoredUnderTheNameItShowsKeepsItsBytes)
{
    ConnectOnline(*window, server);
    store->Show();
    store->vledPresetNameSelectCell(store->vledPresetName, 1, 3); // U03
    ASSERT_TRUE(storeName->isVisible());
    EXPECT_EQ(storeName->edName->text(), QString::fromUtf8("\xe8\x88\x9e\xe5\x8f\xb0 ") + kMark + QStringLiteral("A"));
    storeName->btnOK->click();
    ASSERT_TRUE(PumpUntil([&] { return server.Processor().CountReceived(code::CM_MCS_STORE_PRESET) > 0; }));
    ASSERT_TRUE(PumpUntil([&] { return !window->netProc->IsBusy(); }));
    const auto name = server.Processor().PresetName(3);
    EXPECT_EQ(std::string(name.begin(), name.end()), kStoredName);
    EXPECT_EQ(store->RowBytes(2), kStoredName);
}

} // namespace
