// Forms (creation order, hide-on-close, non-modal and modal shows, the
// activation hook, control look-up, deferred parts), timers, and the
// application's exception dialog.
#include "bitmap_button.h"
#include "call_queue.h"
#include "edit.h"
#include "form.h"
#include "label.h"
#include "timer.h"
#include "widgets_test_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <stdexcept>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

LForm* fmFirst = nullptr;

// A window whose creation handler reaches the window through its own
// global pointer, as the main window captions itself through fmMain.
struct ProbeForm : LForm {
    ProbeForm(ProbeForm*& pointer, std::vector<std::string>& log)
    {
        OnCreate = [&pointer, &log, this](LForm*) {
            log.push_back(pointer == this ? "pointer set" : "pointer missing");
            log.push_back(isVisible() ? "visible" : "hidden");
        };
    }
};
ProbeForm* fmProbeA = nullptr;
ProbeForm* fmProbeB = nullptr;

TEST_F(WidgetTest, CreateFormSetsTheGlobalPointerBeforeTheCreationHandler)
{
    LApplication* app = LApplication::Instance();
    LForm* mainBefore = app->MainForm();
    std::vector<std::string> log;
    app->CreateForm(fmProbeA, fmProbeA, log);
    app->CreateForm(fmProbeB, fmProbeB, log);
    const std::vector<std::string> expected{"pointer set", "hidden", "pointer set", "hidden"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(fmProbeA->isVisible());
    // The first window ever created is the main window; later ones are not.
    EXPECT_EQ(app->MainForm(), mainBefore != nullptr ? mainBefore : fmProbeA);
    EXPECT_NE(app->MainForm(), fmProbeB);
}

TEST_F(WidgetTest, ClosingHidesTheWindowWhichComesBackWithItsState)
{
    LForm form;
    auto* edit = new LEdit("", &form);
    int shows = 0;
    std::vector<LCloseAction> closes;
    form.OnShow = [&](LForm*) { ++shows; };
    form.OnClose = [&](LForm*, LCloseAction& action) { closes.push_back(action); };
    form.Show();
    edit->setText("typed");

    EXPECT_TRUE(form.Close());
    EXPECT_FALSE(form.isVisible());
    form.Show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(edit->text(), "typed");
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(closes, std::vector<LCloseAction>{LCloseAction::Hide});
}

// A window whose page is left to its deferred build; OnShow notes whether
// the page was there and visible when the window came up.
struct DeferredForm : LForm {
    int builds = 0;
    bool pageAtShow = false;
    LLabel* page = nullptr;
    explicit DeferredForm(bool failing = false)
    {
        resize(200, 100);
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("pnPanel"));
        SetDeferredBuild([this, panel, failing] {
            ++builds;
            page = new LLabel(QStringLiteral("page"), panel);
            page->setObjectName(QStringLiteral("lbPage"));
            if (failing)
                throw std::runtime_error("page failed");
        });
        OnShow = [this](LForm*) { pageAtShow = page != nullptr && page->isVisible(); };
    }
};

TEST_F(WidgetTest, DeferredPartsAreBuiltOnceWhenFirstNeeded)
{
    struct Case {
        const char* need;
        std::function<void(DeferredForm&)> reach;
        bool shows;
    };
    const Case cases[] = {
        {"Show", [](DeferredForm& f) { f.Show(); }, true},
        {"show", [](DeferredForm& f) { f.show(); }, true},
        {"modal show", [](DeferredForm& f) {
             QTimer::singleShot(0, &f, [&f] { f.Close(); });
             f.ShowModal();
         }, true},
        {"EnsureBuilt", [](DeferredForm& f) { f.EnsureBuilt(); }, false},
        {"FindControl", [](DeferredForm& f) { EXPECT_NE(f.FindControl<LLabel>("LBPAGE"), nullptr); }, false},
        {"look-up below the window",
         [](DeferredForm& f) { EXPECT_NE(LFindControl<LLabel>(f.findChild<QWidget*>("pnPanel"), "lbPage"), nullptr); }, false},
    };
    for (const Case& c : cases) {
        DeferredForm form;
        EXPECT_FALSE(form.IsBuilt()) << c.need;
        EXPECT_EQ(form.builds, 0) << c.need;
        form.resize(300, 120); // resizing a hidden window builds nothing
        form.hide();
        EXPECT_EQ(form.builds, 0) << c.need;

        c.reach(form);
        EXPECT_TRUE(form.IsBuilt()) << c.need;
        EXPECT_EQ(form.builds, 1) << c.need;
        ASSERT_NE(form.page, nullptr) << c.need;
        if (c.shows) {
            EXPECT_TRUE(form.pageAtShow) << c.need << ": shown with the window, before OnShow";
            form.Hide();
        }

        // Whatever comes next finds the parts built.
        form.EnsureBuilt();
        form.FindControl<LLabel>("lbPage");
        form.Show();
        EXPECT_TRUE(form.pageAtShow) << c.need;
        form.Close();
        form.Show();
        form.Close();
        EXPECT_EQ(form.builds, 1) << c.need;
        EXPECT_EQ(form.findChildren<LLabel*>().size(), 1) << c.need;
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(WidgetTest, AFailingDeferredBuildIsShownOnceAndTheWindowStillOpens)
{
    DeferredForm form(true);
    form.Show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(shown, QStringList{"page failed."});
    form.Close();
    form.Show();
    form.EnsureBuilt();
    EXPECT_EQ(form.builds, 1);
    EXPECT_EQ(shown.size(), 1);
    form.Close();

    // Code that asks for the parts itself gets the exception.
    DeferredForm asked(true);
    EXPECT_THROW(asked.EnsureBuilt(), std::runtime_error);
    EXPECT_TRUE(asked.IsBuilt());
    asked.EnsureBuilt();
    EXPECT_EQ(asked.builds, 1);
}

TEST_F(WidgetTest, CloseHandlerCanRefuseAndAFailingOneRefusesToo)
{
    LForm form;
    int mode = 0; // 0 refuse, 1 throw, 2 allow
    form.OnClose = [&](LForm*, LCloseAction& action) {
        if (mode == 0)
            action = LCloseAction::None;
        else if (mode == 1)
            throw LException("cannot close");
    };
    form.Show();
    EXPECT_FALSE(form.Close());
    EXPECT_TRUE(form.isVisible());
    mode = 1;
    EXPECT_FALSE(form.Close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(shown, QStringList{"cannot close."});
    mode = 2;
    EXPECT_TRUE(form.Close());
    EXPECT_FALSE(form.isVisible());
}

// The keys of a dialog: Return presses the focused push button or else the
// default button, Escape the cancel button or else closes the window; a
// disabled button, a repeat of a held key and a key that a field took itself
// press nothing, and a window that is no dialog keeps both keys.
TEST_F(WidgetTest, DialogKeysPressTheFocusedPushButtonOrTheDefaultOne)
{
    enum Focus { Field, OwnEnterField, Cancel, Toggle };
    struct Case {
        const char* what;
        bool dialog;     // SetDialogButtons was called
        bool withCancel; // with a cancel button
        Focus focus;
        Qt::Key key;
        bool repeat;
        bool enabled; // OK and Cancel
        const char* expected; // what ran, in order
    };
    const Case cases[] = {
        {"Return in a field", true, true, Field, Qt::Key_Return, false, true, "ok"},
        {"keypad Enter in a field", true, true, Field, Qt::Key_Enter, false, true, "ok"},
        {"Return on the focused Cancel", true, true, Cancel, Qt::Key_Return, false, true, "cancel"},
        {"Return on a two-state button", true, true, Toggle, Qt::Key_Return, false, true, "ok"},
        {"Return in a field that takes Enter", true, true, OwnEnterField, Qt::Key_Return, false, true, "field"},
        {"Return with OK and Cancel disabled", true, true, Field, Qt::Key_Return, false, false, ""},
        {"a repeated Return", true, true, Field, Qt::Key_Return, true, true, ""},
        {"Escape", true, true, Field, Qt::Key_Escape, false, true, "cancel"},
        {"Escape with OK and Cancel disabled", true, true, Field, Qt::Key_Escape, false, false, ""},
        {"Escape in a dialog without Cancel", true, false, Field, Qt::Key_Escape, false, true, "close"},
        {"Return in a window that is no dialog", false, true, Field, Qt::Key_Return, false, true, ""},
        {"Escape in a window that is no dialog", false, true, Field, Qt::Key_Escape, false, true, ""},
    };
    for (const Case& c : cases) {
        LForm form;
        std::string ran;
        auto note = [&ran](const char* what) {
            ran += ran.empty() ? "" : " ";
            ran += what;
        };
        auto* field = new LEdit(QString(), &form);
        auto* ownEnter = new LEdit(QString(), &form);
        ownEnter->OnKeyDown = [&](LEdit*, int& key, Qt::KeyboardModifiers) {
            if (key == 13) {
                key = 0;
                note("field");
            }
        };
        auto* toggle = new LBitmapButton(QStringLiteral("Bypass"), &form);
        toggle->SetKind(LBitmapButton::Kind::Toggle);
        toggle->OnClick = [&](LBitmapButton*) { note("toggle"); };
        auto* ok = new LBitmapButton(QStringLiteral("OK"), &form);
        ok->OnClick = [&](LBitmapButton*) { note("ok"); };
        ok->setEnabled(c.enabled);
        auto* cancel = new LBitmapButton(QStringLiteral("Cancel"), &form);
        cancel->OnClick = [&](LBitmapButton*) { note("cancel"); };
        cancel->setEnabled(c.enabled);
        form.OnClose = [&](LForm*, LCloseAction&) { note("close"); };
        if (c.dialog)
            form.SetDialogButtons(ok, c.withCancel ? cancel : nullptr);
        form.Show();
        QWidget* focus[] = {field, ownEnter, cancel, toggle};
        focus[c.focus]->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(PumpUntil([&] { return form.focusWidget() == focus[c.focus]; })) << c.what;

        const Qt::KeyboardModifiers modifiers = c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, c.key, modifiers, QString(), c.repeat);
        QApplication::sendEvent(focus[c.focus], &press);
        EXPECT_EQ(ran, c.expected) << c.what;
        EXPECT_FALSE(toggle->Down()) << c.what;
        EXPECT_EQ(form.isVisible(), std::string(c.expected) != "close") << c.what;
        EXPECT_TRUE(shown.isEmpty()) << c.what;
    }
}

TEST_F(WidgetTest, NonModalShowOfAVisibleWindowBringsItToTheFront)
{
    LForm editor;
    LForm main;
    int shows = 0;
    editor.OnShow = [&](LForm*) { ++shows; };
    editor.resize(100, 80);
    main.resize(100, 80);
    editor.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    main.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    editor.showMinimized();
    editor.Show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
    EXPECT_FALSE(editor.isMinimized());
    EXPECT_EQ(shows, 1);
}

TEST_F(WidgetTest, ActivationHookRunsWhenAnotherWindowOfTheApplicationWasActive)
{
    LForm a;
    LForm b;
    a.resize(100, 80);
    b.resize(100, 80);
    std::vector<std::string> log;
    a.OnActivate = [&](LForm*) { log.push_back("a"); };
    b.OnActivate = [&](LForm*) { log.push_back("b"); };
    a.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    b.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    a.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&a));
    a.Show(); // already the active window: no new activation
    PumpFor(20);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
}

TEST_F(WidgetTest, ModalShowRunsTimersAndPostedCallsUntilTheWindowCloses)
{
    LForm dialog;
    dialog.resize(120, 60);
    LTimer poll(&dialog, 20, LTimer::Mode::Repeating);
    int polls = 0;
    poll.OnTimer = [&](LTimer*) { ++polls; };
    poll.Start();

    LCallQueue queue;
    bool replyHandled = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        queue.Post([&] { replyHandled = true; });
    });

    LTimer closer(&dialog, 10, LTimer::Mode::Repeating);
    closer.OnTimer = [&](LTimer*) {
        if (replyHandled && polls >= 3)
            dialog.Close();
    };
    closer.Start();

    int shows = 0;
    dialog.OnShow = [&](LForm* f) {
        ++shows;
        EXPECT_TRUE(f->IsModal());
    };
    QElapsedTimer clock;
    clock.start();
    dialog.ShowModal();
    worker.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_TRUE(replyHandled);
    EXPECT_GE(polls, 3);
    EXPECT_EQ(shows, 1);
}

TEST_F(WidgetTest, ModalShowsNestAndHidingEndsThem)
{
    LForm outer;
    LForm inner;
    std::vector<std::string> log;
    LTimer openInner(&outer, 10, LTimer::Mode::OneShot);
    openInner.OnTimer = [&](LTimer*) {
        log.push_back("inner opens");
        inner.ShowModal();
        log.push_back("inner returned");
        outer.Hide();
    };
    LTimer hideInner(&inner, 10, LTimer::Mode::OneShot);
    inner.OnShow = [&](LForm*) { hideInner.Start(); };
    hideInner.OnTimer = [&](LTimer*) { inner.Hide(); };
    openInner.Start();
    outer.ShowModal();
    log.push_back("outer returned");
    EXPECT_EQ(log, (std::vector<std::string>{"inner opens", "inner returned", "outer returned"}));
}

TEST_F(WidgetTest, ModalShowOfAVisibleWindowIsRefused)
{
    LForm form;
    form.Show();
    EXPECT_THROW(form.ShowModal(), LException);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WidgetTest, ControlsAreFoundByNameWithoutRegardToCaseAndByKind)
{
    LForm form;
    auto* threshold = new LEdit("", &form);
    threshold->setObjectName("edCompTHreshold");
    auto* panel = new QWidget(&form);
    auto* button = new LBitmapButton("1", panel);
    button->setObjectName("rzbEq1");
    EXPECT_EQ(form.FindControl<LEdit>("edCompThreshold"), threshold);
    EXPECT_EQ(form.FindControl<LBitmapButton>("RZBEQ1"), button); // nested
    EXPECT_EQ(form.FindControl<LBitmapButton>("edCompThreshold"), nullptr); // other kind
    EXPECT_EQ(form.FindControl<LEdit>("edCompRatio"), nullptr);             // missing
    LSetTag(button, 7);
    EXPECT_EQ(LTag(button), 7);
    EXPECT_EQ(LTag(threshold), 0);
}

TEST_F(WidgetTest, ClosingTheMainWindowEndsTheRunOnlyWhenItsHandlerAgrees)
{
    LApplication* app = LApplication::Instance();
    LForm* mainForm = app->MainForm();
    if (mainForm == nullptr)
        mainForm = app->CreateForm(fmFirst);
    bool confirmed = false;
    int requests = 0;
    mainForm->OnClose = [&](LForm*, LCloseAction& action) {
        ++requests;
        if (!confirmed)
            action = LCloseAction::None;
    };
    // First request refused (no exit confirmation yet), second accepted.
    LTimer ask(mainForm, 20, LTimer::Mode::Repeating);
    ask.OnTimer = [&](LTimer*) {
        mainForm->Close();
        confirmed = true;
    };
    ask.Start();
    LTimer watchdog(mainForm, 5000, LTimer::Mode::OneShot);
    watchdog.OnTimer = [](LTimer*) { QCoreApplication::exit(1); };
    watchdog.Start();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(mainForm->isVisible());
    mainForm->OnClose = nullptr;
}

// A window's hint shows over the window only; a control without a hint of its
// own shows none (Qt would hand the control's request on to the window).
TEST_F(WidgetTest, AWindowsHintIsNotShownOverItsControls)
{
    LForm form;
    form.setToolTip(QStringLiteral("Window hint"));
    form.setGeometry(100, 100, 240, 120);
    QWidget plain(&form);
    plain.setGeometry(10, 10, 60, 30);
    QWidget hinted(&form);
    hinted.setGeometry(90, 10, 60, 30);
    hinted.setToolTip(QStringLiteral("Own hint"));
    QWidget panel(&form);
    panel.setGeometry(10, 60, 100, 50);
    QWidget inner(&panel);
    inner.setGeometry(5, 5, 40, 20);
    form.Show();

    const struct {
        QWidget* asked;
        QPoint at; // in the asked widget
        const char* shown;
    } cases[] = {
        {&plain, {30, 15}, ""},
        {&inner, {20, 10}, ""},
        {&hinted, {30, 15}, "Own hint"},
        {&form, {220, 100}, "Window hint"}, // where no control lies
    };
    for (const auto& c : cases) {
        QToolTip::hideText();
        ASSERT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));
        QHelpEvent request(QEvent::ToolTip, c.at, c.asked->mapToGlobal(c.at));
        QApplication::sendEvent(c.asked, &request);
        PumpFor(30);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString::fromLatin1(c.shown))
            << qPrintable(c.asked->toolTip());
    }
    QToolTip::hideText();
    EXPECT_EQ(form.toolTip(), QStringLiteral("Window hint"));
}

// Where windows open: centred on the main window, or on the modal window they
// are opened over, unless they place themselves.
TEST_F(WidgetTest, WindowsOpenCentredOnTheWindowTheyOpenOver)
{
    LApplication* app = LApplication::Instance();
    LForm* mainForm = app->MainForm();
    if (mainForm == nullptr)
        mainForm = app->CreateForm(fmFirst);
    mainForm->setGeometry(200, 150, 400, 300);
    mainForm->Show();
    const QPoint mainCentre = mainForm->frameGeometry().center();

    LForm dialog;
    dialog.resize(120, 80);
    dialog.Show();
    EXPECT_EQ(dialog.frameGeometry().center(), mainCentre);
    dialog.Hide();
    dialog.move(0, 0);
    dialog.Show(); // again on every show
    EXPECT_EQ(dialog.frameGeometry().center(), mainCentre);
    dialog.Hide();

    LForm placed;
    placed.SetCenterOnMainForm(false);
    placed.setGeometry(700, 520, 200, 100);
    placed.Show();
    EXPECT_EQ(placed.geometry().topLeft(), QPoint(700, 520));

    // `placed` modal, `dialog` opened from it.
    QPoint overModal;
    QWindow* owner = nullptr;
    LTimer open(&placed, 1, LTimer::Mode::OneShot);
    open.OnTimer = [&](LTimer*) {
        LTimer close(&dialog, 1, LTimer::Mode::OneShot);
        close.OnTimer = [&](LTimer*) {
            overModal = dialog.frameGeometry().center();
            owner = dialog.windowHandle()->transientParent();
            dialog.Hide();
        };
        dialog.OnShow = [&](LForm*) { close.Start(); };
        dialog.ShowModal();
        dialog.OnShow = nullptr;
        placed.Hide();
    };
    placed.Hide();
    open.Start();
    placed.ShowModal();
    EXPECT_EQ(overModal, placed.frameGeometry().center());
    EXPECT_EQ(owner, placed.windowHandle());
    mainForm->Hide();
}

// Timers.

TEST_F(WidgetTest, OneShotTimerIsDisabledWhenItsHandlerRunsAndMayStartAgain)
{
    LTimer timer(nullptr, 5, LTimer::Mode::OneShot);
    std::vector<bool> enabledInHandler;
    timer.OnTimer = [&](LTimer* t) {
        enabledInHandler.push_back(t->Enabled());
        if (enabledInHandler.size() == 1)
            t->Start();
    };
    timer.Start();
    PumpUntil([&] { return enabledInHandler.size() == 2; });
    PumpFor(50); // a third firing would show meanwhile
    EXPECT_EQ(enabledInHandler, (std::vector<bool>{false, false}));
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(WidgetTest, RepeatingTimerFiresUntilStoppedAndNotWithAZeroInterval)
{
    LTimer timer(nullptr, 5);
    int fired = 0;
    timer.OnTimer = [&](LTimer* t) {
        if (++fired == 4)
            t->Stop();
    };
    timer.Start();
    PumpUntil([&] { return fired >= 4; });
    PumpFor(50); // ten more periods: a firing after the stop would show
    EXPECT_EQ(fired, 4);

    LTimer idle(nullptr, 0);
    idle.OnTimer = [&](LTimer*) { ++fired; };
    idle.Start();
    PumpFor(30);
    EXPECT_EQ(fired, 4);
    EXPECT_TRUE(idle.Enabled());
}

// Re-enabling a running timer must not move its firing; stopping and
// starting again must.
struct RestartCase {
    const char* name;
    bool stopFirst;
    bool firesBeforeRestartDue;
};

void PrintTo(const RestartCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimerRestart : public WidgetTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(TimerRestart, EnablingARunningTimerNeitherRestartsNorAddsAFiring)
{
    const RestartCase& c = GetParam();
    // The timer never fires early, but a busy machine may run it late: the
    // restart comes half an interval in, and is timed where it happens. A
    // reference timer started with the restart runs out between the two
    // times the timer may be due: a quarter interval after it is due when
    // not restarted, a quarter before when restarted. Timers overdue
    // together run in the order they were due, so the order of the two
    // holds however late this process runs them.
    constexpr qint64 kInterval = 800;
    constexpr int kReference = int(kInterval * 3 / 4);
    LTimer timer(nullptr, int(kInterval), LTimer::Mode::OneShot);
    QElapsedTimer clock;
    std::vector<qint64> firings;
    std::string order; // 'T': the timer, 'R': the reference
    QObject timers;    // ends the test's own timers with it
    qint64 restartAt = -1;
    timer.OnTimer = [&](LTimer*) {
        firings.push_back(clock.elapsed());
        order += 'T';
    };
    clock.start();
    timer.Start();
    QTimer::singleShot(int(kInterval / 2), &timers, [&] {
        restartAt = clock.elapsed();
        QTimer::singleShot(kReference, Qt::PreciseTimer, &timers, [&] { order += 'R'; });
        if (c.stopFirst)
            timer.Stop();
        timer.Start();
    });
    ASSERT_TRUE(PumpUntil([&] { return !firings.empty(); }, 10000));
    ASSERT_GE(restartAt, 0) << "the restart came after the firing";
    // Until a restarted timer would have fired, and a little more.
    PumpUntil([&] { return clock.elapsed() > restartAt + kInterval + 200 && order.size() >= 2; }, 10000);
    ASSERT_EQ(firings.size(), 1u);
    // Not restarted: due an interval after the start, before the reference;
    // restarted: after it, and not before an interval after the restart.
    EXPECT_EQ(order, c.firesBeforeRestartDue ? "TR" : "RT");
    if (!c.firesBeforeRestartDue) {
        EXPECT_GE(firings[0], restartAt + kInterval - 5); // whole ms on both clocks
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerRestart,
                         ::testing::Values(RestartCase{"start_again", false, true},
                                           RestartCase{"stop_then_start", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetTest, TimerHandlerExceptionIsShownAndTheTimerGoesOn)
{
    LTimer timer(nullptr, 5);
    int fired = 0;
    timer.OnTimer = [&](LTimer* t) {
        if (++fired == 1)
            throw std::out_of_range("Range check error");
        if (fired == 3)
            t->Stop();
    };
    timer.Start();
    EXPECT_TRUE(PumpUntil([&] { return fired == 3; }));
    EXPECT_EQ(shown, QStringList{"Range check error."});
}

// The exception dialog.

TEST(ExceptionMessage, AddsAFullStopToTheMessage)
{
    const struct {
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(LException("'5-' is not a valid floating point value")),
         "'5-' is not a valid floating point value."},
        {std::make_exception_ptr(std::runtime_error("Already ends.")), "Already ends."},
        {std::make_exception_ptr(std::runtime_error("")), ""},
        {std::make_exception_ptr(42), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LApplication::ExceptionMessage(c.error), QString::fromUtf8(c.text));
}

// The exception dialog the application starts with is a modal box with the
// application's title, wide enough for a title bar to show the whole title:
// the title in a bold title font, beside the window's icon and three
// buttons, each about two lines wide.
TEST(ExceptionBox, IsWideEnoughForItsWholeTitle)
{
    const QString title = QStringLiteral("QK715 DSP PROCESSOR Editor V1.0");
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int titleBar = metrics.horizontalAdvance(title) + 4 * 2 * metrics.height();
    for (const char* message : {"'5-' is not a valid floating point value.", "x."}) {
        SCOPED_TRACE(message);
        QString shownTitle;
        QString shownText;
        int width = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            shownTitle = box->windowTitle();
            shownText = box->text();
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        user.start(10);
        LApplication::ShowExceptionBox(title, QString::fromLatin1(message));
        EXPECT_EQ(shownTitle, title);
        EXPECT_EQ(shownText, QString::fromLatin1(message));
        EXPECT_GE(width, titleBar);
    }
}

TEST_F(WidgetTest, ExceptionOfAWindowsOwnEventOverrideIsShownAndTheWindowGoesOn)
{
    LApplication::Instance()->SetTitle("QK715 DSP PROCESSOR Editor V1.0");
    struct Viewer : LForm {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override
        {
            if (++presses == 1)
                throw std::runtime_error("viewer failed");
        }
    };
    Viewer viewer;
    viewer.resize(60, 60);
    viewer.Show();
    QTest::mouseClick(&viewer, Qt::LeftButton);
    QTest::mouseClick(&viewer, Qt::LeftButton);
    EXPECT_EQ(viewer.presses, 2);
    EXPECT_EQ(shown, QStringList{"viewer failed."});
    EXPECT_EQ(titles.value(0), "QK715 DSP PROCESSOR Editor V1.0");
}

TEST_F(WidgetTest, ExceptionOfAPlainQtSlotIsCaughtWhereQtDispatchesTheEvent)
{
    // Code outside this layer (a socket or timer slot of a transport) has
    // no guard of its own: the application's dispatch catches it.
    QTimer timer;
    int fired = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++fired == 1)
            throw std::out_of_range("reply too short");
        timer.stop();
    });
    timer.start(2);
    EXPECT_TRUE(PumpUntil([&] { return fired == 2; }));
    EXPECT_EQ(shown, QStringList{"reply too short."});
}

TEST_F(WidgetTest, GuardReportsWhetherTheHandlerRanThrough)
{
    EXPECT_TRUE(LGuard([] {}));
    EXPECT_FALSE(LGuard([] { throw 7; }));
    EXPECT_EQ(shown, QStringList{""});
}

} // namespace
