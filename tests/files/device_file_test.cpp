// The device settings file: its bytes after an upload, the checks before a
// download and the commands a download sends.
#include "files_test_util.h"

namespace {

using namespace files_test;

// Record r starts after a 35-byte header of 16 magic bytes and 19 system bytes, plus 888 bytes for
// each earlier record: a slot byte, image bytes 0..884, then CR and LF. Record 30 starts at 35 +
// 888 * 29 = 25787, and 30 records end at 26675.
constexpr std::size_t RecordAt(int r) { return 35 + 888 * static_cast<std::size_t>(r - 1); }

// The whole file as BuildDeviceFile writes it from a fresh model loaded with an upload in which
// only the presets in `stored` are present.
LBytes UploadFile(const std::set<int>& stored)
{
    LUnitControl model(nullptr);
    LoadUpload(model, stored);
    return BuildDeviceFile(model);
}

TEST(DeviceFile, LayoutAfterAnUploadOfPresets3And7)
{
    const LBytes file = UploadFile({3, 7});
    // 35 + 30 * 888 = 26675. Every record is written, stored or not, so the size does not depend
    // on which presets are stored.
    ASSERT_EQ(file.size(), 26675u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "***QK715V010****");
    // System bytes 0..18 fill file offsets 16..34. Only bytes 1..18 reach the processor in the
    // download's system block.
    for (std::size_t i = 0; i < 19; ++i)
        EXPECT_EQ(file[16 + i], SystemPattern(i)) << "system byte " << i;
    for (int r = 1; r <= 30; ++r) {
        const std::size_t at = RecordAt(r);
        // A stored record carries its own number as the slot byte, then image byte 0, which is
        // 0xFF for a stored preset.
        if (r == 3 || r == 7) {
            ASSERT_EQ(file[at], r);
            ASSERT_EQ(file[at + 1], 0xFF) << "record " << r;
            for (std::size_t i = 0; i <= 884; ++i)
                ASSERT_EQ(file[at + 1 + i], PresetPattern(r, i)) << "record " << r << " image byte " << i;
        } else {
            // An empty record is 0x64 in the slot byte and in all 885 image bytes, so its 886
            // bytes before CR LF are all the same.
            for (std::size_t k = 0; k < 886; ++k)
                ASSERT_EQ(file[at + k], 0x64) << "record " << r << " byte " << k;
        }
        // Image byte 885 is left out: the terminator follows byte 884.
        ASSERT_EQ(file[at + 886], 0x0D) << "record " << r;
        ASSERT_EQ(file[at + 887], 0x0A) << "record " << r;
    }
}

TEST(DeviceFile, UploadedFileGivesBackEveryPresetForTheDownload)
{
    LUnitControl model(nullptr);
    LoadUpload(model, {1, 2, 15, 30});
    // The file goes back through the parser, so what a download would send is compared with the
    // model it was built from.
    const LDeviceFileCheck check = ParseDeviceFile(BuildDeviceFile(model));
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check.plan.systemBlock, model.SystemBlock());
    ASSERT_EQ(check.plan.records.size(), 4u);
    const int slots[] = {1, 2, 15, 30};
    for (std::size_t k = 0; k < 4; ++k) {
        const LDownloadRecord& rec = check.plan.records[k];
        EXPECT_EQ(rec.record, slots[k]);
        EXPECT_EQ(rec.presetIndex, slots[k] - 1);
        const auto& slot = model.GetPresetSlot(slots[k]);
        // The plan's image skips the model slot's first byte and starts at slot byte 1.
        EXPECT_TRUE(std::equal(rec.image.begin(), rec.image.end(), slot.begin() + 1)) << slots[k];
    }
}

TEST(DeviceFile, ChecksTheWholeFileBeforeAnythingIsSent)
{
    struct Case {
        const char* what;
        std::size_t size;                         // the file cut or padded to this size
        std::vector<std::pair<std::size_t, int>> patches; // offset, value
        LFileRefusal expected;
        int badRecord;
        std::vector<int> records; // the records in the plan when accepted
    };
    // The base file has presets 2 and 30 stored.
    const std::size_t rec30 = RecordAt(30);
    // Each case starts from the same upload, is cut or padded to `size`, and is then patched. A
    // refusal must leave the plan with no records.
    const Case cases[] = {
        {"as written", 26675, {}, LFileRefusal::None, 0, {2, 30}},
        {"empty", 0, {}, LFileRefusal::TooShort, 0, {}},
        {"26614 bytes", 26614, {{rec30 + 1, 0x64}}, LFileRefusal::TooShort, 0, {}},
        {"26615 bytes, record 30 empty", 26615, {{rec30, 0x64}, {rec30 + 1, 0x64}}, LFileRefusal::None, 0, {2}},
        {"26615 bytes, record 30 stored", 26615, {}, LFileRefusal::None, 0, {2, 30}},
        {"record 30 without its last image byte", rec30 + 885, {}, LFileRefusal::None, 0, {2, 30}},
        // Output 8's band 6 type (image 831, record byte 832) is not in a
        // 26615-byte file; band 5's (825) is.
        {"26615 bytes, record 30 out of range where the file holds it", 26615, {{rec30 + 826, 7}},
         LFileRefusal::OutOfRange, 30, {}},
        // Input A's gain word (image 68..69) above 400.
        {"record 2 out of range", 26675, {{RecordAt(2) + 70, 0x02}}, LFileRefusal::OutOfRange, 2, {}},
        // Empty records are 0x64 bytes throughout, far out of range: never looked at.
        {"record 9 out of range, not stored", 26675, {{RecordAt(9) + 70, 0x02}}, LFileRefusal::None, 0, {2, 30}},
        {"record 30 without CR LF", rec30 + 886, {}, LFileRefusal::None, 0, {2, 30}},
        {"magic", 26675, {{0, '#'}}, LFileRefusal::WrongMagic, 0, {}},
        {"magic letter case", 26675, {{6, 'k'}}, LFileRefusal::WrongMagic, 0, {}},
        {"slot 0", 26675, {{RecordAt(2), 0}}, LFileRefusal::BadSlotNumber, 2, {}},
        {"slot 31", 26675, {{RecordAt(2), 31}}, LFileRefusal::BadSlotNumber, 2, {}},
        {"slot byte of an empty record on a stored one", 26675, {{RecordAt(2), 0x64}}, LFileRefusal::BadSlotNumber, 2, {}},
        {"slot 0 on an empty record", 26675, {{RecordAt(5), 0}}, LFileRefusal::None, 0, {2, 30}},
        {"stored flag on an empty record", 26675, {{RecordAt(9) + 1, 0xFF}}, LFileRefusal::BadSlotNumber, 9, {}},
        // Its settings are 0x64 bytes: gain words of 25700 and the like.
        {"stored flag and slot on an empty record", 26675, {{RecordAt(9), 9}, {RecordAt(9) + 1, 0xFF}},
         LFileRefusal::OutOfRange, 9, {}},
        {"a 31st stored record", 26675 + 888, {{26675, 31}, {26676, 0xFF}}, LFileRefusal::None, 0, {2, 30}},
    };
    // Presets 2 and 30 are stored, so the cases probe a stored record in the middle and the last
    // record, which is where cuts fall.
    const LBytes base = UploadFile({2, 30});
    for (const Case& c : cases) {
        LBytes file = base;
        // Padding adds 0x00 bytes. In the "a 31st stored record" case, this makes room for the
        // patches at 26675 and 26676 that follow.
        file.resize(c.size, 0x00);
        // Patches that fall beyond a cut file are dropped rather than written past its end.
        for (const auto& [at, value] : c.patches)
            if (at < file.size())
                file[at] = static_cast<std::uint8_t>(value);
        const LDeviceFileCheck check = ParseDeviceFile(file);
        EXPECT_EQ(check.refusal, c.expected) << c.what;
        EXPECT_EQ(check.badRecord, c.badRecord) << c.what;
        std::vector<int> got;
        for (const LDownloadRecord& rec : check.plan.records)
            got.push_back(rec.record);
        EXPECT_EQ(got, c.records) << c.what;
    }
}

// A file cut inside record 30: what a download of record 30 sends and which
// of its fields are checked, by the length of the file.
TEST(DeviceFile, Record30CutShortIsSentWithItsMissingBytesZero)
{
    // 25787, the same offset RecordAt(30) gives.
    constexpr std::size_t kRec30 = 35 + 888 * 29;
    // Output records are 74 bytes each from image offset 256, so output 8 begins at 256 + 518 =
    // 774. Its byte 52 is image 826, the last image byte a 26615-byte file holds.
    constexpr std::size_t kOut8 = 256 + 74 * 7; // output 8's record in the image
    struct Case {
        const char* what;
        std::size_t size;
        std::vector<std::pair<std::size_t, int>> imagePatches; // image offset in record 30, value
        LFileRefusal expected;
    };
    const Case cases[] = {
        {"26615 bytes: image bytes 0..826", 26615, {}, LFileRefusal::None},
        {"26616 bytes", 26616, {}, LFileRefusal::None},
        {"one byte short of the whole record", 26672, {}, LFileRefusal::None},
        {"whole record, no CR LF", 26673, {}, LFileRefusal::None},
        {"as written", 26675, {}, LFileRefusal::None},
        // Output 8's band 6 gain code: its low byte is the last in a
        // 26615-byte file, so it is checked with its high byte zero.
        {"a field cut in two, in range", 26615, {{kOut8 + 52, 240}, {kOut8 + 53, 0x05}}, LFileRefusal::None},
        {"a field cut in two, out of range", 26615, {{kOut8 + 52, 241}}, LFileRefusal::OutOfRange},
        // Output 8's compressor release: zero is out of range where the
        // file holds it; a file cut before it sends zero there.
        {"release 0 where the file holds it", 26675, {{kOut8 + 62, 0}, {kOut8 + 63, 0}}, LFileRefusal::OutOfRange},
        {"release 0 beyond the end of the file", 26615, {{kOut8 + 62, 0}, {kOut8 + 63, 0}}, LFileRefusal::None},
    };
    // Only record 30 is stored, so every accepted plan has exactly one record, preset index 29.
    const LBytes base = UploadFile({30});
    for (const Case& c : cases) {
        LBytes file = base;
        // Patches go in before the cut, so a patch at image 827 or beyond disappears when `size`
        // is 26615. The high byte 0x05 of the band 6 gain code is lost this way, and only its low
        // byte is checked.
        for (const auto& [at, value] : c.imagePatches)
            file[kRec30 + 1 + at] = static_cast<std::uint8_t>(value);
        // Shrinking only: every size in the table is at most the uploaded 26675.
        file.resize(c.size);
        const LDeviceFileCheck check = ParseDeviceFile(file);
        ASSERT_EQ(check.refusal, c.expected) << c.what;
        if (!check.ok()) {
            EXPECT_EQ(check.badRecord, 30) << c.what;
            EXPECT_TRUE(check.plan.records.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(check.plan.records.size(), 1u) << c.what;
        const LDownloadRecord& rec = check.plan.records[0];
        EXPECT_EQ(rec.presetIndex, 29) << c.what;
        // A download record carries 876 image bytes, 17 blocks of 50 and one of 26. Any byte the
        // cut file does not hold must come out as zero.
        for (std::size_t i = 0; i < 876; ++i) {
            const std::size_t at = kRec30 + 1 + i;
            ASSERT_EQ(rec.image[i], at < c.size ? file[at] : 0) << c.what << ": image byte " << i;
        }
    }
}

TEST(DeviceFile, ReadFromDiskUsesNothingAfterRecord30)
{
    ScratchDir dir;
    LBytes file = UploadFile({4});
    // The 0xFF bytes past record 30 would be refused as slot 255 if they were read. An accepted
    // check with one record shows they are ignored.
    file.resize(file.size() + 5000, 0xFF); // records 31.. all "stored" with slot 255
    WriteRaw(dir / "long.unt", file);
    const LDeviceFileCheck check = ReadDeviceFile(dir / "long.unt");
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.plan.records.size(), 1u);
    EXPECT_EQ(check.plan.records[0].presetIndex, 3);

    // A file that cannot be opened is reported as ReadFailed with the system error kept, not as a
    // short file.
    const LDeviceFileCheck missing = ReadDeviceFile(dir / "none.unt");
    EXPECT_EQ(missing.refusal, LFileRefusal::ReadFailed);
    EXPECT_EQ(missing.readError, std::errc::no_such_file_or_directory);
}

// The file with `stored` presets, record r holding slot number slotOf(r).
template <typename SlotOf>
LBytes FileWithSlots(const std::set<int>& stored, SlotOf slotOf)
{
    LBytes file = UploadFile(stored);
    for (int r : stored)
        file[RecordAt(r)] = static_cast<std::uint8_t>(slotOf(r));
    return file;
}

TEST(DownloadPlan, SendsStartSystemBlockEighteenBlocksPerPresetAndReset)
{
    std::set<int> every;
    for (int r = 1; r <= 30; ++r)
        every.insert(r);
    // Cases of zero, one, two and all thirty stored presets, so the command count 3 + 18 * n is
    // checked at both ends.
    for (const std::set<int>& stored : {std::set<int>{}, std::set<int>{3}, std::set<int>{3, 7}, every}) {
        const LDeviceFileCheck check = ParseDeviceFile(UploadFile(stored));
        ASSERT_TRUE(check.ok());
        const std::vector<LCmd> cmds = check.plan.Commands(2);
        ASSERT_EQ(cmds.size(), 3 + 18 * stored.size());

        // The order is fixed: start, system block, the presets' blocks in record order, then
        // reset.
        EXPECT_EQ(cmds.front().GetCode(), code::CM_MCS_DOWNLOAD_START);
        EXPECT_TRUE(cmds.front().GetData().empty());
        EXPECT_EQ(cmds[1].GetCode(), code::CM_MCS_WRITE_EEPROM);
        // The three leading bytes stay the same in every case; system bytes 1..18 follow them.
        LBytes system{1, 0, 18};
        for (std::size_t i = 1; i <= 18; ++i)
            system.push_back(SystemPattern(i));
        EXPECT_EQ(cmds[1].GetData(), system);
        EXPECT_EQ(cmds.back().GetCode(), code::CM_MCS_MCU_RESET);
        EXPECT_TRUE(cmds.back().GetData().empty());

        std::size_t i = 2;
        for (int r : stored) {
            for (int b = 0; b < 18; ++b, ++i) {
                const LCmd& cmd = cmds[i];
                ASSERT_EQ(cmd.GetDeviceId(), 2);
                ASSERT_EQ(cmd.GetCode(), code::CM_MCS_DOWNLOAD);
                const LBytes& d = cmd.GetData();
                // Blocks 0..16 carry 50 image bytes and block 17 carries 26, each after a
                // block-number byte and a slot byte. That gives 17 * 50 + 26 = 876 image bytes per
                // preset.
                ASSERT_EQ(d.size(), b == 17 ? 28u : 52u);
                ASSERT_EQ(d[0], b);
                // With the file's slot bytes left alone, slot r sits in record r, so the slot byte
                // sent is r - 1.
                ASSERT_EQ(d[1], r - 1) << "record " << r << " block " << b;
                for (std::size_t k = 2; k < d.size(); ++k)
                    ASSERT_EQ(d[k], PresetPattern(r, 50 * b + k - 2)) << "record " << r << " block " << b;
            }
        }
    }
}

TEST(DownloadPlan, EveryBlockOfARecordCarriesItsSlotNumberLessOne)
{
    // Records 1 and 4 hold presets 9 and 30: other copies may have written
    // a record elsewhere than at its slot.
    const LBytes file = FileWithSlots({1, 4}, [](int r) { return r == 1 ? 9 : 30; });
    // The parser takes the preset from the slot byte, not from the record's position.
    const LDeviceFileCheck check = ParseDeviceFile(file);
    ASSERT_TRUE(check.ok());
    const std::vector<LCmd> cmds = check.plan.Commands(1);
    ASSERT_EQ(cmds.size(), 3u + 36u);
    // Commands 2..19 are record 1's blocks, sent as slot 9 - 1 = 8. Commands 20..37 are record
    // 4's, sent as 30 - 1 = 29.
    for (int b = 0; b < 18; ++b) {
        EXPECT_EQ(cmds[2 + b].GetData()[1], 8) << b;
        EXPECT_EQ(cmds[20 + b].GetData()[1], 29) << b;
    }
}

// Plays the processor: answers every CM_MCS_DOWNLOAD with its block number.
std::vector<LCmd> WalkWithReplies(LDownloadCursor& cursor)
{
    std::vector<LCmd> sent;
    std::optional<LCmd> next = cursor.First();
    while (next) {
        sent.push_back(*next);
        // A cursor that never ends stops here after 541 commands, one more than 30 records of 18
        // blocks. The tests then fail on the count instead of hanging.
        if (sent.size() > 30 * 18)
            break;
        // The reply echoes the block number just sent. Byte 0 of each download block's data is
        // that number.
        next = cursor.AfterBlockReply(next->GetData()[0]);
    }
    return sent;
}

TEST(DownloadCursor, WalksThePlanBlockByBlockAsRepliesArrive)
{
    const LDeviceFileCheck check = ParseDeviceFile(UploadFile({3, 7, 8}));
    ASSERT_TRUE(check.ok());
    LDownloadCursor cursor(check.plan, 5);
    // Before First is called, the cursor already points at the plan's first record.
    EXPECT_EQ(cursor.CurrentRecord(), 3);

    std::optional<LCmd> first = cursor.First();
    ASSERT_TRUE(first);
    // Replies to blocks 0..16 each give the next block of the same record, and no record is
    // counted as done yet.
    for (std::uint8_t b = 0; b < 17; ++b)
        ASSERT_TRUE(cursor.AfterBlockReply(b));
    EXPECT_EQ(cursor.RecordsDone(), 0);
    // The reply to block 17 completes record 3 and moves to block 0 of record 7, sent with slot
    // byte 6.
    const std::optional<LCmd> nextRecord = cursor.AfterBlockReply(17);
    ASSERT_TRUE(nextRecord);
    EXPECT_EQ(nextRecord->GetData()[0], 0);
    EXPECT_EQ(nextRecord->GetData()[1], 6);
    EXPECT_EQ(cursor.RecordsDone(), 1);
    EXPECT_EQ(cursor.CurrentRecord(), 7);

    LDownloadCursor fresh(check.plan, 5);
    const std::vector<LCmd> walked = WalkWithReplies(fresh);
    const std::vector<LCmd> all = check.plan.Commands(5);
    // The cursor sends only the preset blocks. The start, the system block and the reset (the
    // first two and the last of Commands) are left out, hence the offset of 2 below.
    ASSERT_EQ(walked.size(), all.size() - 3);
    for (std::size_t i = 0; i < walked.size(); ++i)
        ASSERT_EQ(walked[i].GetData(), all[i + 2].GetData()) << i;
    EXPECT_TRUE(fresh.Finished());
    EXPECT_EQ(fresh.RecordsDone(), 3);
    EXPECT_EQ(fresh.CurrentRecord(), 0);
    // Once finished, no reply and no new First yields another command.
    EXPECT_FALSE(fresh.AfterBlockReply(0));
    EXPECT_FALSE(fresh.AfterBlockReply(17));
    EXPECT_FALSE(fresh.First());
}

TEST(DownloadCursor, NeverSendsMoreThanThirtyRecords)
{
    std::set<int> all;
    for (int r = 1; r <= 30; ++r)
        all.insert(r);
    LBytes file = UploadFile(all);
    // The 31st record is 0xFF throughout, with slot byte 1 written just below. The parser accepts
    // it, but it never reaches the walk.
    file.resize(file.size() + 888, 0xFF); // a 31st record, marked stored
    file[RecordAt(31)] = 1;
    const LDeviceFileCheck check = ParseDeviceFile(file);
    ASSERT_TRUE(check.ok());
    LDownloadCursor cursor(check.plan, 1);
    const std::vector<LCmd> walked = WalkWithReplies(cursor);
    EXPECT_EQ(walked.size(), 30u * 18u);
    // The last block sent belongs to record 30 (slot 30 - 1 = 29), not to the extra record that
    // names slot 1.
    EXPECT_EQ(walked.back().GetData()[1], 29);
}

TEST(DownloadCursor, AnEmptyPlanSendsNoBlock)
{
    const LDeviceFileCheck check = ParseDeviceFile(UploadFile({}));
    ASSERT_TRUE(check.ok());
    LDownloadCursor cursor(check.plan, 1);
    EXPECT_TRUE(cursor.Finished());
    EXPECT_FALSE(cursor.First());
    // An empty plan still frames the download as start, system block and reset.
    EXPECT_EQ(check.plan.Commands(1).size(), 3u);
}

TEST(DownloadCursor, AReplyOfBlock17OrAboveEndsTheRecord)
{
    const LDeviceFileCheck check = ParseDeviceFile(UploadFile({5, 6}));
    ASSERT_TRUE(check.ok());
    LDownloadCursor cursor(check.plan, 1);
    ASSERT_TRUE(cursor.First());
    // After block 0 of record 5, a reply of 200 counts as the end of that record. Blocks 1..17 are
    // skipped, and block 0 of record 6 (slot byte 5) follows.
    const std::optional<LCmd> next = cursor.AfterBlockReply(200);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetData()[0], 0);
    EXPECT_EQ(next->GetData()[1], 5);
    // Record 6's reply of 17 ends the last record, so nothing follows and the cursor is finished.
    EXPECT_FALSE(cursor.AfterBlockReply(17));
    EXPECT_TRUE(cursor.Finished());
}

TEST(DeviceFile, SavedFileOpensForDownload)
{
    ScratchDir dir;
    LUnitControl model(nullptr);
    LoadUpload(model, {12});
    const LSaveResult saved = SaveDeviceFile(model, dir / "my.device");
    ASSERT_TRUE(saved.ok) << saved.ErrorText();
    // The ".unt" extension is appended to the given name even though the name already contains a
    // dot.
    EXPECT_EQ(saved.path, dir / "my.device.unt");
    // What is saved on disk is byte for byte what BuildDeviceFile returns for the same model.
    EXPECT_EQ(ReadAll(saved.path), BuildDeviceFile(model));
    const LDeviceFileCheck check = ReadDeviceFile(saved.path);
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.plan.records.size(), 1u);
    EXPECT_EQ(check.plan.records[0].presetIndex, 11);
}

} // namespace
