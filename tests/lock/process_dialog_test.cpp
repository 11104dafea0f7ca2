// The progress window: what the flows set, and that it shows only while a
// flow runs.
#include "fake_lock_main.h"
#include "process_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Counts the window's show events.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shows = 0;

protected:
    // The filter returns false, so each Show event is still delivered to the widget and counting
    // never changes whether or how it shows.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Looks the percent label up by its object name and returns an empty string when no such child
// exists, so a missing label fails the comparison instead of crashing.
QString Percent(const TfmProcess& process)
{
    const auto* label = process.findChild<QLabel*>(QStringLiteral("lbPercent"));
    return label ? label->text() : QString();
}

// Each pass starts a flow and shows it without blocking, so the caption is read back while a flow
// runs under that language; FinishFlow ends the flow before the next pass. The last two checks
// prove the tables differ, so the loop compares two different captions.
TEST(Process, FormTextsAndCaptionInBothLanguages)
{
    FakeLockMain main;
    TfmProcess process(main);
    EXPECT_EQ(process.StatusText(), QStringLiteral("download now"));
    EXPECT_EQ(process.StatusBar->objectName(), QStringLiteral("StatusBar"));
    EXPECT_EQ(process.ProgressBar->objectName(), QStringLiteral("ProgressBar"));
    EXPECT_TRUE(process.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(process.windowFlags() & Qt::WindowCloseButtonHint);

    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        main.language = QString::fromLatin1(language);
        process.StartFlow(QStringLiteral("x"), 1);
        process.ShowWhileRunning();
        EXPECT_EQ(process.windowTitle(), LTextTables::BuiltIn().LookupText(main.language, u"SID_PROCESS"));
        process.FinishFlow();
    }
    EXPECT_EQ(LTextTables::BuiltIn().English().LookupText(u"SID_PROCESS"), QStringLiteral("Process"));
    EXPECT_NE(LTextTables::BuiltIn().Simplified().LookupText(u"SID_PROCESS"), QStringLiteral("Process"));
}

// The position is moved to 9 first, so the zero read back afterwards shows that StartFlow resets
// it rather than keeping the old value.
TEST(Process, StartFlowSetsTextPositionZeroAndMaximum)
{
    FakeLockMain main;
    TfmProcess process(main);
    process.SetPosition(9);
    process.StartFlow(QStringLiteral("Upload parameters now , please wait..."), 18);
    EXPECT_TRUE(process.FlowRunning());
    EXPECT_EQ(process.StatusText(), QStringLiteral("Upload parameters now , please wait..."));
    EXPECT_EQ(process.Position(), 0);
    EXPECT_EQ(process.Maximum(), 18);
    EXPECT_EQ(process.ProgressBar->maximum(), 18);
    EXPECT_EQ(process.ProgressBar->value(), 0);
}

TEST(Process, TheBarShowsThePositionClampedWhilePositionKeepsItsValue)
{
    struct Case {
        int maximum;
        int position;
        int barValue;
        int barMaximum;
        const char* percent;
    };
    // Example: maximum 18 and position 7 give 7/18, about 38.9, shown as 38%, so the percent is
    // not rounded up. With maximum 2 and position 5, Position() keeps 5 while the bar stops at 2
    // and reads 100%. A maximum of 0 leaves the bar a range of 0..1, because a QProgressBar whose
    // minimum and maximum are both 0 draws a busy indicator.
    const Case cases[] = {
        {18, 7, 7, 18, "38%"},   {18, 18, 18, 18, "100%"}, {2, 1, 1, 2, "50%"},
        {2, 5, 2, 2, "100%"},    // a download's slot number can pass the count
        {190, -1, 0, 190, "0%"}, {0, 3, 0, 1, "0%"}, // nothing to transfer: an empty bar, not a busy one
    };
    FakeLockMain main;
    TfmProcess process(main);
    for (const Case& c : cases) {
        process.StartFlow(QStringLiteral("s"), c.maximum);
        process.SetPosition(c.position);
        EXPECT_EQ(process.Position(), c.position);
        EXPECT_EQ(process.Maximum(), c.maximum);
        EXPECT_EQ(process.ProgressBar->value(), c.barValue) << c.maximum << " " << c.position;
        EXPECT_EQ(process.ProgressBar->maximum(), c.barMaximum) << c.maximum;
        EXPECT_EQ(Percent(process), QString::fromLatin1(c.percent)) << c.maximum << " " << c.position;
    }
    // Counting on from the position, as the file transfer does.
    process.StartFlow(QStringLiteral("s"), 190);
    // Three steps from position 0 leave the bar at 3. Shrinking the maximum to 2 then pulls the
    // bar's value down with it.
    for (int i = 0; i < 3; ++i)
        process.SetPosition(process.Position() + 1);
    EXPECT_EQ(process.ProgressBar->value(), 3);
    process.SetMaximum(2);
    EXPECT_EQ(process.ProgressBar->value(), 2);
}

// ShowModalWhileRunning blocks. The single-shot timer therefore fires inside its event loop, and
// the checks in the lambda run while the window is up.
TEST(Process, ModalShowRunsUntilTheFlowFinishes)
{
    FakeLockMain main;
    TfmProcess process(main);
    process.StartFlow(QStringLiteral("Load preset now , please wait..."), 18);
    std::vector<int> seen;
    QTimer::singleShot(20, &process, [&] {
        EXPECT_TRUE(process.isVisible());
        EXPECT_TRUE(process.IsModal());
        // The last position set is 16, which the bar reports because it is below the maximum of
        // 18.
        for (int block = 0; block < 17; ++block)
            process.SetPosition(block);
        seen.push_back(process.ProgressBar->value());
        // A second show while the first runs returns at once.
        process.ShowModalWhileRunning();
        seen.push_back(-1);
        process.SetPosition(18);
        // Ending the flow here is what lets the outer ShowModalWhileRunning return.
        process.FinishFlow();
    });
    process.ShowModalWhileRunning();
    EXPECT_EQ(seen, (std::vector<int>{16, -1}));
    EXPECT_FALSE(process.isVisible());
    EXPECT_FALSE(process.FlowRunning());
    EXPECT_EQ(process.ProgressBar->value(), 18);
}

// Both passes end the flow before any show is asked for, once through Close and once through
// FinishFlow.
TEST(Process, AFlowThatEndsBeforeTheShowKeepsTheWindowShut)
{
    // A fast processor: the whole synchronisation ends before the 100 ms
    // timer that opens the window fires. Both ways of ending count.
    for (bool byClose : {false, true}) {
        FakeLockMain main;
        TfmProcess process(main);
        ShowCounter counter(&process);
        process.StartFlow(QStringLiteral("Upload parameters now , please wait..."), 18);
        process.SetPosition(18);
        if (byClose)
            process.Close();
        else
            process.FinishFlow();
        EXPECT_FALSE(process.FlowRunning());

        // The guard hides the window after 2 s in case a show did happen. If ShowModalWhileRunning
        // returns while the guard is still pending, no modal loop ran, so returned is true.
        bool returned = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &process, [&] { process.hide(); });
        guard.start(2000); // ends a show that should not have happened
        process.ShowModalWhileRunning();
        returned = guard.isActive();
        // The non-modal show must also do nothing once the flow is over.
        process.ShowWhileRunning();

        EXPECT_TRUE(returned) << "close " << byClose;
        EXPECT_EQ(counter.shows, 0) << "close " << byClose;
        EXPECT_FALSE(process.isVisible());
    }
}

// The first flow ends before its show, so nothing appears. The second one must still show, which
// proves a finished flow does not keep the window shut for later flows.
TEST(Process, ANewFlowShowsTheWindowAgain)
{
    FakeLockMain main;
    TfmProcess process(main);
    ShowCounter counter(&process);
    process.StartFlow(QStringLiteral("a"), 2);
    process.FinishFlow();
    process.ShowModalWhileRunning();
    EXPECT_EQ(counter.shows, 0);

    process.StartFlow(QStringLiteral("Store preset now , please wait..."), 2);
    // A zero-delay timer runs once the modal loop is up. Close from code then ends the flow and
    // the modal show, and the status text survives it.
    QTimer::singleShot(0, &process, [&] {
        process.SetPosition(1);
        process.SetPosition(process.Maximum());
        process.Close(); // from code: ends the flow
    });
    process.ShowModalWhileRunning();
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(process.FlowRunning());
    EXPECT_EQ(process.StatusText(), QStringLiteral("Store preset now , please wait..."));
}

// A non-modal show makes the window visible without blocking. A position past the maximum is
// accepted, FinishFlow hides the window, and clearing the text afterwards leaves it empty.
TEST(Process, TheDownloadShowsItWithoutWaitingAndHidesItAtTheEnd)
{
    FakeLockMain main;
    TfmProcess process(main);
    process.StartFlow(QStringLiteral("Download preset now , please wait..."), 2);
    process.ShowWhileRunning();
    EXPECT_TRUE(process.isVisible());
    EXPECT_FALSE(process.IsModal());
    process.SetPosition(2);
    process.SetPosition(3);
    process.FinishFlow();
    process.SetStatusText(QString());
    EXPECT_FALSE(process.isVisible());
    EXPECT_TRUE(process.StatusText().isEmpty());
}

// The close request is sent to the native window handle, as the window system would send it. The
// short wait lets any resulting hide be processed, and only FinishFlow takes the window down.
TEST(Process, TheWindowSystemCannotCloseItWhileAFlowRuns)
{
    FakeLockMain main;
    TfmProcess process(main);
    process.StartFlow(QStringLiteral("s"), 18);
    process.ShowWhileRunning();
    ASSERT_TRUE(process.isVisible());
    ASSERT_NE(process.windowHandle(), nullptr);
    // What the window system sends for the close box or Alt+F4.
    QCloseEvent request;
    QApplication::sendEvent(process.windowHandle(), &request);
    QTest::qWait(20);
    EXPECT_TRUE(process.isVisible());
    EXPECT_TRUE(process.FlowRunning());
    process.FinishFlow();
    EXPECT_FALSE(process.isVisible());
}

} // namespace
