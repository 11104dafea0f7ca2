// The traffic monitor: lines in arrival order with the last one selected,
// Clear, and no password in a shown line.
#include "bitmap_button.h"
#include "cmd.h"
#include "hid_data.h"
#include "link_owner.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

namespace {

// Gathers the texts of the monitor's list in row order, so a whole list can be compared with one
// expected QStringList.
QStringList Lines(const TfmHidData& monitor)
{
    QStringList lines;
    for (int i = 0; i < monitor.hbHidData->count(); ++i)
        lines.append(monitor.hbHidData->item(i)->text());
    return lines;
}

TEST(HidData, CaptionsAndHiddenAtStart)
{
    TfmHidData monitor;
    EXPECT_FALSE(monitor.isVisible());
    EXPECT_EQ(monitor.windowTitle(), "Hid Data");
    EXPECT_EQ(monitor.bnClear->text(), "Clear");
    EXPECT_EQ(monitor.hbHidData->count(), 0);
}

TEST(HidData, AddedLinesKeepTheirOrderAndTheLastIsSelected)
{
    TfmHidData monitor;
    const QStringList added{"UDP R 51 4B 37 ", "COM W 10 02 00 01 01 12 10 03 13 ", "COM R 10 02 01 00 01 01 10 03 12 "};
    for (int i = 0; i < added.size(); ++i) {
        monitor.AddLine(added[i]);
        // After the (i+1)-th line is added the current row is i, so the newest line is always the
        // current and only selected one.
        EXPECT_EQ(monitor.hbHidData->currentRow(), i);
        const auto selected = monitor.hbHidData->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0]->text(), added[i]);
    }
    EXPECT_EQ(Lines(monitor), added);
}

TEST(HidData, ClearEmptiesTheListAndLaterFramesStartANewOne)
{
    TfmHidData monitor;
    // Shown first, so the visibility check after Clear proves that Clear leaves the window open.
    monitor.Show();
    monitor.AddLine("NET W 10 02 ");
    monitor.AddLine("NET R 10 02 ");
    QTest::mouseClick(monitor.bnClear, Qt::LeftButton);
    EXPECT_EQ(monitor.hbHidData->count(), 0);
    EXPECT_TRUE(monitor.isVisible());

    // After Clear the rows count from zero again, so the first new line is row 0.
    monitor.AddLine("UDP R 00 ");
    EXPECT_EQ(Lines(monitor), QStringList{"UDP R 00 "});
    EXPECT_EQ(monitor.hbHidData->currentRow(), 0);
    monitor.Close();
}

TEST(HidData, LockAndPasswordFramesShowNoPasswordCharacter)
{
    const std::array<char, 4> password = {'K', '7', 'x', 'Q'};
    struct Case {
        const char* prefix;
        LBytes frame;
        // Index of the first of the four password bytes in the serialized frame: 6 for the lock
        // command, 7 for the password submit.
        std::size_t firstPasswordByte;
    };
    const Case cases[] = {
        {"COM W ", CM_MCS_SET_LOCK(1, password).Serialize(), 6},
        {"NET W ", CM_MCS_PASS_SUBMIT(1, 0, password).Serialize(), 7},
        {"COM W ", CM_MCS_PASS_SUBMIT(9, 0, password).Serialize(), 7},
    };
    TfmHidData monitor;
    for (const Case& c : cases) {
        // The line just added becomes the current item, so reading the current item gives back the
        // text as shown.
        monitor.AddLine(QString::fromStdString(LogLine(c.prefix, c.frame.data(), c.frame.size())));
        const QString shown = monitor.hbHidData->currentItem()->text();
        ASSERT_TRUE(shown.startsWith(QLatin1String(c.prefix)));
        // Drops the prefix and splits on spaces; a line that hides bytes must still show one field
        // per frame byte.
        const QStringList fields = shown.mid(static_cast<int>(std::strlen(c.prefix))).split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(fields.size(), static_cast<qsizetype>(c.frame.size())) << shown.toStdString();
        for (std::size_t i = 0; i < c.frame.size(); ++i) {
            // Bytes in the range firstPasswordByte to firstPasswordByte + 3 must read "**"; every
            // other byte reads as two uppercase hex digits, e.g. 0x0a reads "0A".
            const bool isPassword = i >= c.firstPasswordByte && i < c.firstPasswordByte + 4;
            const QString expected = isPassword ? QStringLiteral("**")
                                                : QStringLiteral("%1").arg(c.frame[i], 2, 16, QLatin1Char('0')).toUpper();
            EXPECT_EQ(fields[static_cast<qsizetype>(i)], expected) << i << ": " << shown.toStdString();
        }
        // Neither as hex nor as text.
        for (char ch : password) {
            // Hex-digit characters are skipped here, because they appear in the ordinary hex
            // fields anyway.
            if (!std::isxdigit(static_cast<unsigned char>(ch))) {
                EXPECT_FALSE(shown.contains(QLatin1Char(ch))) << ch << ": " << shown.toStdString();
            }
            // The spaces on both sides make this match a whole field only, e.g. byte 0x4B gives "
            // 4B ".
            const QString hex = QStringLiteral(" %1 ").arg(static_cast<unsigned char>(ch), 2, 16, QLatin1Char('0')).toUpper();
            // The shown line ends with a space, so searching back from the second-to-last
            // character finds the space before the last field, which is then cut off.
            const int lastField = shown.lastIndexOf(QLatin1Char(' '), -2); // the check byte may equal anything
            EXPECT_EQ(shown.left(lastField + 1).indexOf(hex), -1) << ch << ": " << shown.toStdString();
        }
    }
}

} // namespace
