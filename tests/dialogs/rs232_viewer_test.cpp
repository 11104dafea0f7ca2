// The RS-232 documentation viewers: the documents and their pictures (built
// when first wanted), the centred column, keys, wheel and the size after
// closing.
#include "cmd.h"
#include "rs232_code_viewer.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString Spaced(const LBytes& frame)
{
    QStringList bytes;
    for (std::uint8_t b : frame)
        bytes.append(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
    return bytes.join(QLatin1Char(' '));
}

std::unique_ptr<LRs232CodeViewer> NewViewer(bool english)
{
    if (english)
        return std::make_unique<TfmRs232CodeEnglish>();
    return std::make_unique<TfmRs232Code>();
}

// The document is left until it is wanted, and then built once: by the
// first show, by any accessor of the document, or by a look-up of one of its
// controls.
TEST(Rs232Viewer, TheDocumentIsBuiltOnceWhenFirstWanted)
{
    struct Case {
        const char* need;
        std::function<void(LRs232CodeViewer&)> reach;
    };
    const Case cases[] = {
        {"show", [](LRs232CodeViewer& v) { v.Show(); }},
        {"text", [](LRs232CodeViewer& v) { v.RTFLabel(); }},
        {"pictures", [](LRs232CodeViewer& v) { v.Pictures(); }},
        {"scroll bar", [](LRs232CodeViewer& v) { v.VertScrollBar(); }},
        {"look-up", [](LRs232CodeViewer& v) { EXPECT_NE(v.FindControl<QLabel>("imPicture3"), nullptr); }},
    };
    for (const bool english : {true, false}) {
        for (const Case& c : cases) {
            const auto viewer = NewViewer(english);
            EXPECT_FALSE(viewer->IsBuilt()) << c.need;
            EXPECT_TRUE(viewer->findChildren<QLabel*>().isEmpty()) << c.need;
            EXPECT_EQ(viewer->findChild<LRichTextLabel*>(), nullptr) << c.need;

            // Each case reaches the document a different way; only what happens after this call
            // may differ, and every path must yield the same built state.
            c.reach(*viewer);
            EXPECT_TRUE(viewer->IsBuilt()) << c.need;
            // The text must come from the one rich-text label; before the call at 63 none existed,
            // so a null here would mean the reach did not build it.
            const QString text = viewer->findChild<LRichTextLabel*>()->Document()->toPlainText();
            EXPECT_TRUE(text.contains("CM_MCS_GAIN")) << c.need;
            EXPECT_EQ(viewer->findChildren<QLabel*>().size(), 10) << c.need;

            // Shown (again), resized, closed and read: the same document,
            // the same ten pictures in the centred column, all on screen.
            viewer->Show();
            // A width of 1000 puts the column's left edge at 175 (50 + (1000 - 750) / 2), the
            // value checked for the text and every picture.
            viewer->resize(1000, 700);
            EXPECT_EQ(viewer->RTFLabel()->Document()->toPlainText(), text) << c.need;
            EXPECT_EQ(viewer->RTFLabel()->x(), 175) << c.need;
            ASSERT_EQ(viewer->Pictures().size(), 10u) << c.need;
            for (const QLabel* picture : viewer->Pictures()) {
                EXPECT_TRUE(picture->isVisible()) << c.need << " " << picture->objectName().toStdString();
                EXPECT_EQ(picture->x(), 175) << c.need;
            }
            EXPECT_GT(viewer->VertScrollBar()->maximum(), 0) << c.need;
            // Closing and showing again must not rebuild: the counts afterwards stay at ten
            // pictures and one rich-text label, so a second build would show up as duplicates.
            viewer->Close();
            viewer->Show();
            viewer->Close();
            EXPECT_EQ(viewer->findChildren<QLabel*>().size(), 10) << c.need;
            EXPECT_EQ(viewer->findChildren<LRichTextLabel*>().size(), 1) << c.need;
        }
    }
}

// Both viewers are checked before any Show: they start hidden at 755 by 666, the size that Close
// also restores.
TEST(Rs232Viewer, TitlesAndStartSize)
{
    TfmRs232Code chinese;
    TfmRs232CodeEnglish english;
    EXPECT_EQ(chinese.windowTitle(), QString::fromUtf8("232通讯协议控制代码"));
    EXPECT_EQ(english.windowTitle(), "RS232 Protocal Code");
    // The casts give the initializer list one element type, so both viewers run through the same
    // checks.
    for (const LRs232CodeViewer* viewer : {static_cast<LRs232CodeViewer*>(&chinese), static_cast<LRs232CodeViewer*>(&english)}) {
        EXPECT_FALSE(viewer->isVisible());
        EXPECT_EQ(viewer->size(), QSize(755, 666));
    }
}

TEST(Rs232Viewer, ColumnLeftEdgeByWindowWidth)
{
    struct Case {
        int width;
        int left;
    };
    // The cases fit a left edge of 50 for widths up to 751 and 50 + (width - 750) / 2 above it,
    // rounded down: 752 gives 51, 1003 gives 50 + 126 = 176, and 400 stays at 50.
    const Case cases[] = {{400, 50}, {749, 50}, {750, 50}, {751, 50}, {752, 51}, {1000, 175}, {1001, 175}, {1003, 176}};
    for (const Case& c : cases)
        EXPECT_EQ(LRs232CodeViewer::ColumnLeft(c.width), c.left) << c.width;

    // The text and every picture move to that edge when the window is resized.
    TfmRs232CodeEnglish viewer;
    viewer.Show();
    for (const Case& c : cases) {
        viewer.resize(c.width, 600);
        EXPECT_EQ(viewer.RTFLabel()->x(), c.left) << c.width;
        // The text's top stays at 24 whatever the width; only x follows the window.
        EXPECT_EQ(viewer.RTFLabel()->y(), 24);
        for (const QLabel* picture : viewer.Pictures())
            EXPECT_EQ(picture->x(), c.left) << c.width << " " << picture->objectName().toStdString();
    }
}

TEST(Rs232Viewer, TenPicturesInTheColumnBetweenTheSections)
{
    for (const bool english : {true, false}) {
        const auto viewer = NewViewer(english);
        ASSERT_EQ(viewer->Pictures().size(), 10u) << "english " << english;
        EXPECT_EQ(viewer->RTFLabel()->width(), 630);
        EXPECT_GE(viewer->RTFLabel()->height(), 1400);
        // Starting from the text's top makes the first picture lie below it; each later picture
        // must start below the previous one's bottom.
        int previousBottom = viewer->RTFLabel()->y();
        for (std::size_t i = 0; i < viewer->Pictures().size(); ++i) {
            const QLabel* picture = viewer->Pictures()[i];
            EXPECT_EQ(picture->objectName(), QStringLiteral("imPicture%1").arg(i + 1));
            ASSERT_FALSE(picture->pixmap().isNull()) << i;
            // Each label is sized to its pixmap, so the 630 limit holds only if no picture is
            // wider than the text column.
            EXPECT_EQ(picture->size(), picture->pixmap().size());
            EXPECT_LE(picture->width(), 630);
            // In document order, none overlapping the one before, all inside
            // the text block.
            EXPECT_GT(picture->y(), previousBottom) << i;
            // Qt's geometry().bottom() is y + height - 1, so a picture may end on the text block's
            // last row.
            EXPECT_LE(picture->geometry().bottom(), viewer->RTFLabel()->geometry().bottom());
            previousBottom = picture->geometry().bottom();
        }
    }
}

TEST(Rs232Viewer, DocumentsStateTheSerialSettingsAndTheEditorsOwnFrames)
{
    // These frames come from the command classes' own serializers, so the document's examples must
    // match the bytes actually sent, e.g. a frame {0x0A, 0xFF} searched for as "0A FF".
    const LBytes examples[] = {
        CM_MCS_CMD(1, code::CM_MCS_KEEP_ALIVE).Serialize(),
        CM_MCS_GAIN(1, 5, 280).Serialize(),
    };
    const char* names[] = {"CM_MCS_ACK", "CM_MCS_MCU_RESET", "CM_MCS_SYNC", "CM_MCS_CONNECT", "CM_MCS_DISCONNECT",
                           "CM_MCS_KEEP_ALIVE", "CM_MCS_IDENTIFY", "CM_MCS_GET_CURRENT_PRESET", "CM_MCS_READ_EEPROM",
                           "CM_MCS_WRITE_EEPROM", "CM_MCS_RECALL_PRESET", "CM_MCS_STORE_PRESET",
                           "CM_MCS_GET_PRESET_LIST", "CM_MCS_DOWNLOAD_START", "CM_MCS_READ_PRESET", "CM_MCS_DOWNLOAD",
                           "CM_MCS_PRESETNAME", "CM_MCS_READ_CURRENT_BLOCK", "CM_MCS_READ_PRESET_BLOCK",
                           "CM_MCS_READ_PRESET_NAME", "CM_MCS_COPY_CHANNEL", "CM_MCS_LOCK_STATUS",
                           "CM_MCS_PASS_SUBMIT", "CM_MCS_SET_LOCK", "CM_MCS_COMP", "CM_MCS_LOW_PASS",
                           "CM_MCS_HIGH_PASS", "CM_MCS_PEQ", "CM_MCS_GAIN", "CM_MCS_MUTE", "CM_MCS_POLARITY",
                           "CM_MCS_DELAY", "CM_MCS_WORK_MODE", "CM_MCS_MATRIX", "CM_MCS_LINK", "CM_MCS_EQ_BYPASS",
                           "CM_MCS_CHANNEL_NAME", "CM_MCS_GATE", "CM_MCS_READ_LEVEL"};
    for (const bool english : {true, false}) {
        const auto viewer = NewViewer(english);
        const QString text = viewer->RTFLabel()->Document()->toPlainText();
        // The document must state the 115200 serial setting in both languages.
        EXPECT_TRUE(text.contains("115200")) << english;
        for (const LBytes& frame : examples)
            EXPECT_TRUE(text.contains(Spaced(frame))) << Spaced(frame).toStdString() << " english " << english;
        for (const char* name : names)
            EXPECT_TRUE(text.contains(QString::fromLatin1(name))) << name << " english " << english;
    }
}

// A window narrower and lower than the document, scrolled away from both
// ends, so that every step has room in both directions.
struct ScrolledViewer {
    TfmRs232CodeEnglish viewer;
    // Each case builds a fresh viewer, so each key or wheel starts from 1000 down and 100 across;
    // the 400 height is the step PageDown must use.
    ScrolledViewer()
    {
        viewer.Show();
        viewer.resize(500, 400);
        viewer.VertScrollBar()->setValue(1000);
        viewer.HorzScrollBar()->setValue(100);
    }
};

TEST(Rs232Viewer, KeysScrollByTheWindowHeightOrThirtyPixels)
{
    struct Case {
        Qt::Key key;
        int vertical;
        int horizontal;
    };
    const Case cases[] = {
        {Qt::Key_PageDown, 400, 0}, {Qt::Key_PageUp, -400, 0}, {Qt::Key_Down, 30, 0}, {Qt::Key_Up, -30, 0},
        {Qt::Key_Right, 0, 30},     {Qt::Key_Left, 0, -30},    {Qt::Key_Home, 0, 0},  {Qt::Key_Space, 0, 0},
        {Qt::Key_A, 0, 0},
    };
    for (const Case& c : cases) {
        ScrolledViewer s;
        // Right moves the bar to 130, so the maximum must be above that, or the clamp would hide a
        // wrong step.
        ASSERT_GT(s.viewer.HorzScrollBar()->maximum(), 200) << "the column is wider than the window";
        // This click goes straight to the viewer widget; the next test sends keys through the
        // window instead.
        QTest::keyClick(&s.viewer, c.key);
        EXPECT_EQ(s.viewer.VertScrollBar()->value(), 1000 + c.vertical) << c.key;
        EXPECT_EQ(s.viewer.HorzScrollBar()->value(), 100 + c.horizontal) << c.key;
    }
}

TEST(Rs232Viewer, KeysReachTheViewerThroughItsWindow)
{
    // As typed by the user: through the window system to the active window,
    // not past the scroll area, which would scroll by its own steps.
    ScrolledViewer s;
    s.viewer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.viewer));
    // From 1000, one window height of 400 gives the 1400 checked below, and Right gives 100 + 30 =
    // 130.
    QTest::keyClick(s.viewer.windowHandle(), Qt::Key_PageDown); // the window's height, not the page's
    QTest::keyClick(s.viewer.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(s.viewer.VertScrollBar()->value(), 1400);
    EXPECT_EQ(s.viewer.HorzScrollBar()->value(), 130);
}

TEST(Rs232Viewer, PageDownUsesTheCurrentHeight)
{
    TfmRs232Code viewer;
    viewer.Show();
    // The height is changed after Show, so PageDown must read the current 500, not the start
    // height of 666.
    viewer.resize(755, 500);
    viewer.VertScrollBar()->setValue(0);
    QTest::keyClick(&viewer, Qt::Key_PageDown);
    EXPECT_EQ(viewer.VertScrollBar()->value(), 500);
    QTest::keyClick(&viewer, Qt::Key_PageUp);
    // From 500 the first PageUp reaches 0; the second would go to -500 and must clamp at 0.
    QTest::keyClick(&viewer, Qt::Key_PageUp); // stops at the top
    EXPECT_EQ(viewer.VertScrollBar()->value(), 0);
}

TEST(Rs232Viewer, EachWheelStepScrollsThirtyPixels)
{
    struct Case {
        std::vector<int> deltas;
        int moved;
    };
    // 120 units make one 30-pixel step, and a positive delta scrolls up. Partial deltas add up:
    // one -60 moves nothing, two make a step, and 120 then -120 twice nets one step down.
    const Case cases[] = {
        {{120}, -30}, {{-120}, 30}, {{-240}, 60}, {{-60}, 0}, {{-60, -60}, 30}, {{120, -120, -120}, 30},
    };
    for (const Case& c : cases) {
        ScrolledViewer s;
        // Wheel events go to the viewport, where a scroll area receives them, not to the viewer
        // itself.
        QWidget* viewport = s.viewer.ScrollBox->viewport();
        const QPointF at(100, 100);
        for (int delta : c.deltas) {
            // Only the angle delta is set; the empty pixel delta keeps the step count on the
            // 120-unit rule.
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        EXPECT_EQ(s.viewer.VertScrollBar()->value(), 1000 + c.moved) << c.deltas.size() << " " << c.deltas[0];
        EXPECT_EQ(s.viewer.HorzScrollBar()->value(), 100);
    }
}

TEST(Rs232Viewer, CloseRestoresTheNormalSizeAndKeepsTheScrollPosition)
{
    TfmRs232CodeEnglish viewer;
    viewer.Show();
    viewer.resize(1000, 800);
    viewer.VertScrollBar()->setValue(300);
    // The window is maximized after the scroll value is set, so Close must undo the state while
    // keeping the value.
    viewer.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(viewer.Close());
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.windowState(), Qt::WindowNoState);
    EXPECT_EQ(viewer.size(), QSize(755, 666));
    // After Close the width is back to 755, so the column edge follows it rather than staying
    // where it was at 1000.
    EXPECT_EQ(viewer.RTFLabel()->x(), 52); // 50 + (755 - 750) / 2

    viewer.Show();
    EXPECT_EQ(viewer.size(), QSize(755, 666));
    // Reopening keeps the scroll position even though the window was resized twice.
    EXPECT_EQ(viewer.VertScrollBar()->value(), 300);
    viewer.Close();
}

} // namespace
