// The connect dialog against a scripted main window: the order of the
// candidates, the n/N progress and texts, the watchdog of each kind of try,
// success, failure, a foreign device, a broken link and the buttons.
#include "bitmap_button.h"
#include "combo_box.h"
#include "fake_connection.h"
#include "label.h"
#include "network_dialog.h"
#include "scoped_env.h"
#include "serial_ports.h"
#include "timer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Outcome = FakeConnection::Outcome;

// Short steps and watchdogs of distinct lengths, so a test can tell which
// watchdog ended a try.
TfmNetwork::Timing FastTiming()
{
    TfmNetwork::Timing t;
    t.stepMs = 10;
    t.usbWatchDogMs = 240;
    t.netWatchDogMs = 160;
    t.comWatchDogMs = 320;
    return t;
}

// Short steps, but watchdogs that a try answered after a few ms never meets,
// also when a busy machine runs the answer and the steps late.
TfmNetwork::Timing AnsweredTiming()
{
    TfmNetwork::Timing t = FastTiming();
    t.usbWatchDogMs = 3000;
    t.netWatchDogMs = 3000;
    t.comWatchDogMs = 3000;
    return t;
}

struct Rig {
    FakeConnection main;
    TfmNetwork dialog{main};
    explicit Rig(bool fast = true)
    {
        main.dialog = &dialog;
        if (fast)
            dialog.SetTiming(FastTiming());
    }
};

// What the dialog showed when a try began.
struct Seen {
    QString call;
    QString count;
    QString scan;
    int position;
    int maximum;
};

// Patient with a busy machine: a wait that passes ends as soon as it can.
bool WaitFor(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

bool SearchOver(const TfmNetwork& d) { return d.btnOK->isEnabled(); }

// Holds a dialog's watchdog back: its firing is only noted until the test
// releases it, so that a step the test looks at before the watchdog has come
// however late a busy machine runs either.
class HeldWatchDog {
public:
    explicit HeldWatchDog(LTimer* dog) : dog_(dog), handler_(dog->OnTimer)
    {
        dog_->OnTimer = [this](LTimer*) { ++due_; };
    }
    ~HeldWatchDog() { dog_->OnTimer = handler_; }
    HeldWatchDog(const HeldWatchDog&) = delete;
    HeldWatchDog& operator=(const HeldWatchDog&) = delete;

    int Due() const { return due_; }
    // Runs the held firing, and lets later ones run when they come.
    void Release()
    {
        dog_->OnTimer = handler_;
        if (due_ > 0)
            handler_(dog_);
    }

private:
    LTimer* dog_;
    std::function<void(LTimer*)> handler_;
    int due_ = 0;
};

// Hands every event of the objects it watches to a function.
class EventRecorder : public QObject {
public:
    explicit EventRecorder(std::function<void(QObject*, QEvent*)> record) : record_(std::move(record)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        record_(watched, event);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> record_;
};

} // namespace

TEST(ConnectDialog, TriesTheCandidatesInOrderWithTheirProgressAndTexts)
{
    struct Case {
        const char* name;
        bool hid;
        quint32 address;
        const char* ports; // QK715_SERIAL_PORTS
        std::map<QString, Outcome> outcomes;
        std::vector<Seen> expected;
        bool found; // else the search ends with "No Device found."
    };
    const std::vector<Case> cases = {
        {"usb and three ports, all fail", true, 0x0100007F, "/dev/ttyS10:/dev/ttyS3:/dev/ttyS1",
         {{"usb", Outcome::Fail}, {"/dev/ttyS1", Outcome::Fail}, {"/dev/ttyS3", Outcome::Fail}, {"/dev/ttyS10", Outcome::Fail}},
         {{"usb", "1/4", "Scan USB", 1, 4},
          {"com /dev/ttyS1", "2/4", "Scaning/dev/ttyS1 ......", 2, 4},
          {"com /dev/ttyS3", "3/4", "Scaning/dev/ttyS3 ......", 3, 4},
          {"com /dev/ttyS10", "4/4", "Scaning/dev/ttyS10 ......", 4, 4}},
         false},
        {"network fails, the first port answers", false, 0x0100007F, "/dev/pts/4:/dev/ttyUSB0",
         {{"net", Outcome::Fail}, {"/dev/ttyUSB0", Outcome::Found}},
         {{"net", "1/3", "Scan Ethernet", 1, 3}, {"com /dev/ttyUSB0", "2/3", "Scaning/dev/ttyUSB0 ......", 2, 3}},
         true},
        {"usb answers", true, 0x0100007F, "/dev/ttyS1", {{"usb", Outcome::Found}}, {{"usb", "1/2", "Scan USB", 1, 2}}, true},
        {"another device ID on usb, then the network address of 0 is no candidate", true, 0, "/dev/ttyACM0",
         {{"usb", Outcome::Foreign}, {"/dev/ttyACM0", Outcome::Found}},
         {{"usb", "1/2", "Scan USB", 1, 2}, {"com /dev/ttyACM0", "2/2", "Scaning/dev/ttyACM0 ......", 2, 2}},
         true},
        {"no usb, no ports: the network only", false, 0x0A00000A, "", {{"net", Outcome::Fail}},
         {{"net", "1/1", "Scan Ethernet", 1, 1}}, false},
        {"only serial ports", false, 0, "/dev/ttyS2:/dev/ttyS0",
         {{"/dev/ttyS0", Outcome::Fail}, {"/dev/ttyS2", Outcome::Fail}},
         {{"com /dev/ttyS0", "1/2", "Scaning/dev/ttyS0 ......", 1, 2}, {"com /dev/ttyS2", "2/2", "Scaning/dev/ttyS2 ......", 2, 2}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv ports(kSerialPortsVariable, QByteArray(c.ports));
        Rig rig;
        rig.dialog.SetTiming(AnsweredTiming()); // every try answers
        rig.main.hasHid = c.hid;
        rig.main.deviceAddress = c.address;
        rig.main.outcomes = c.outcomes;
        std::vector<Seen> seen;
        rig.main.onConnect = [&](const QString& call) {
            const TfmNetwork& d = rig.dialog;
            seen.push_back({call, d.lblDeviceID->text(), d.lblScan->text(), d.pbScan->value(), d.pbScan->maximum()});
            EXPECT_FALSE(d.btnOK->isEnabled() || d.btnId->isEnabled() || d.btnExit->isEnabled());
        };
        // Every try is answered: a watchdog of a try that was would only
        // drop it once more, were a busy machine to let it run out here.
        HeldWatchDog dog(rig.dialog.tmWatchDog);
        rig.dialog.Show();
        rig.dialog.StartSearch();

        if (c.found) {
            ASSERT_TRUE(WaitFor([&] { return !rig.dialog.isVisible(); }));
            EXPECT_TRUE(rig.dialog.IsDeviceFound());
        } else {
            ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
            EXPECT_TRUE(rig.dialog.isVisible());
            EXPECT_EQ(rig.dialog.lblScan->text(), QStringLiteral("No Device found."));
            EXPECT_EQ(rig.dialog.lblDeviceID->text(), QString());
            EXPECT_EQ(rig.dialog.pbScan->value(), rig.dialog.pbScan->maximum());
            EXPECT_TRUE(rig.dialog.btnId->isEnabled() && rig.dialog.btnExit->isEnabled());
        }
        QTest::qWait(40); // nothing further happens
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].call, c.expected[i].call) << i;
            EXPECT_EQ(seen[i].count, c.expected[i].count) << i;
            EXPECT_EQ(seen[i].scan, c.expected[i].scan) << i;
            EXPECT_EQ(seen[i].position, c.expected[i].position) << i;
            EXPECT_EQ(seen[i].maximum, c.expected[i].maximum) << i;
        }
        // Every failed try is dropped before the next begins; a found one is
        // kept.
        const qsizetype drops = rig.main.calls.count(QStringLiteral("disconnect"));
        EXPECT_EQ(drops, qsizetype(c.found ? seen.size() - 1 : seen.size()));
        // The network try starts the client socket first.
        const qsizetype net = rig.main.calls.indexOf(QStringLiteral("net"));
        if (net >= 0)
            EXPECT_EQ(rig.main.calls.indexOf(QStringLiteral("socket")), net - 1);
        else
            EXPECT_FALSE(rig.main.calls.contains(QStringLiteral("socket")));
    }
}

TEST(ConnectDialog, EachTryNamesItsPortBeforeItRuns)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS7:/dev/ttyS5"));
    Rig rig;
    rig.main.deviceAddress = 0;
    rig.main.outcomes = {{"/dev/ttyS5", Outcome::Fail}, {"/dev/ttyS7", Outcome::Fail}};
    rig.dialog.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
    const QStringList expected{"port /dev/ttyS5", "com /dev/ttyS5", "disconnect",
                               "port /dev/ttyS7", "com /dev/ttyS7", "disconnect"};
    EXPECT_EQ(rig.main.calls, expected);
    EXPECT_EQ(rig.dialog.cbCOM->count(), 2);
    EXPECT_EQ(rig.dialog.cbCOM->currentText(), QStringLiteral("/dev/ttyS5"));
    EXPECT_FALSE(rig.dialog.cbCOM->isVisible());
}

TEST(ConnectDialog, NoCandidateAtAllEndsAtOnce)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray(""));
    Rig rig;
    rig.main.deviceAddress = 0;
    rig.dialog.Show();
    rig.dialog.StartSearch();
    // The message is there before any step ran; the buttons come with the step.
    EXPECT_EQ(rig.dialog.lblScan->text(), QStringLiteral("No Device found."));
    EXPECT_EQ(rig.dialog.lblDeviceID->text(), QString());
    EXPECT_FALSE(rig.dialog.btnOK->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
    EXPECT_EQ(rig.main.calls, QStringList{"disconnect"});
    EXPECT_EQ(rig.dialog.pbScan->value(), rig.dialog.pbScan->maximum());
}

TEST(ConnectDialog, WatchdogLimitsDependOnTheKindOfTry)
{
    struct Case {
        bool hid;
        quint32 address;
        int expectedMs;
    };
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS0"));
    for (const Case& c : {Case{true, 0x0100007F, 6000}, Case{false, 0x0100007F, 2000}, Case{false, 0, 10000}}) {
        Rig rig(false); // the product's intervals
        rig.main.hasHid = c.hid;
        rig.main.deviceAddress = c.address;
        rig.dialog.StartSearch();
        EXPECT_TRUE(rig.dialog.tmWatchDog->Enabled());
        EXPECT_EQ(rig.dialog.tmWatchDog->Interval(), c.expectedMs);
        for (LTimer* t : {rig.dialog.tmConnect, rig.dialog.tmLinkBroken, rig.dialog.tmRunUsbConnect,
                          rig.dialog.tmRunNetConnect, rig.dialog.tmRunComConnect}) {
            EXPECT_EQ(t->Interval(), 100) << t->objectName().toStdString();
            EXPECT_EQ(t->GetMode(), LTimer::Mode::OneShot);
        }
    }
}

TEST(ConnectDialog, ASilentTryLastsUntilItsWatchdog)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1"));
    Rig rig;
    TfmNetwork::Timing timing = FastTiming();
    timing.netWatchDogMs = 200;
    timing.comWatchDogMs = 1500;
    rig.dialog.SetTiming(timing);
    rig.main.hasHid = false; // the network first, then the port; both silent
    // Which watchdog runs at each try, and how often one has fired by then.
    int fired = 0;
    const std::function<void(LTimer*)> watchDog = rig.dialog.tmWatchDog->OnTimer;
    rig.dialog.tmWatchDog->OnTimer = [&](LTimer* sender) {
        ++fired;
        watchDog(sender);
    };
    QElapsedTimer clock;
    struct Try {
        QString call;
        qint64 at;
        int watchDogMs;
        int firedBefore;
    };
    std::vector<Try> tries;
    rig.main.onConnect = [&](const QString& call) {
        tries.push_back({call, clock.elapsed(), rig.dialog.tmWatchDog->Interval(), fired});
    };
    qint64 portNamedAt = -1;
    rig.main.onPortName = [&](const QString&) { portNamedAt = clock.elapsed(); };
    clock.start();
    rig.dialog.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
    const qint64 end = clock.elapsed();
    ASSERT_EQ(tries.size(), 2u);
    ASSERT_GE(portNamedAt, 0);
    const TfmNetwork::Timing t = rig.dialog.GetTiming();
    // Each try is ended by the first firing of its own watchdog ...
    EXPECT_EQ(tries[0].call, QStringLiteral("net"));
    EXPECT_EQ(tries[0].watchDogMs, t.netWatchDogMs);
    EXPECT_EQ(tries[0].firedBefore, 0);
    EXPECT_EQ(tries[1].call, QStringLiteral("com /dev/ttyS1"));
    EXPECT_EQ(tries[1].watchDogMs, t.comWatchDogMs);
    EXPECT_EQ(tries[1].firedBefore, 1);
    EXPECT_EQ(fired, 2);
    // ... which lets it last its whole time. The port's try begins one step
    // after the network's watchdog, which starts with the network's try:
    // before its connect call, whose step may fire late on a busy machine, so
    // the bound is taken from the search's start ...
    EXPECT_GE(tries[1].at, t.netWatchDogMs);
    // ... and the search ends one step after the port's watchdog, which
    // starts with the port's try: once the port is named, before its connect
    // call (a step later, which may fire late too).
    EXPECT_GE(end - portNamedAt, t.comWatchDogMs);
}

TEST(ConnectDialog, TheWatchdogOfAFoundTryCarriesNothingOn)
{
    // The processor answers on USB while that try's watchdog still runs; the
    // watchdog ends later. Left alone it only closes the closed dialog; when
    // the link was lost meanwhile the buttons come back, and the watchdog
    // drops the lost try but must not carry the ended search on to the
    // serial port under them.
    for (const bool lostMeanwhile : {false, true}) {
        SCOPED_TRACE(lostMeanwhile ? "the link lost meanwhile" : "left alone");
        ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1"));
        Rig rig;
        rig.main.hasHid = true;
        rig.main.outcomes = {{"usb", Outcome::Found}, {"/dev/ttyS1", Outcome::Fail}};
        HeldWatchDog dog(rig.dialog.tmWatchDog); // it ends after all this
        rig.dialog.Show();
        rig.dialog.StartSearch();
        ASSERT_TRUE(WaitFor([&] { return !rig.dialog.isVisible(); }));
        if (lostMeanwhile) {
            rig.dialog.Show(); // as the main window shows it for a lost link
            rig.dialog.LinkLost(rig.dialog.CurrentTry());
            ASSERT_TRUE(WaitFor([&] { return rig.dialog.btnOK->isEnabled(); }));
        }
        ASSERT_TRUE(WaitFor([&] { return dog.Due() > 0; }));
        dog.Release();
        QTest::qWait(300); // the steps after the watchdog, had it gone on
        EXPECT_EQ(rig.main.Tries(), QStringList{"usb"});
        // A lost link's try is dropped, a found one kept.
        EXPECT_EQ(rig.main.calls.count(QStringLiteral("disconnect")), lostMeanwhile ? 1 : 0);
        EXPECT_EQ(rig.dialog.IsDeviceFound(), !lostMeanwhile);
        EXPECT_EQ(rig.dialog.isVisible(), lostMeanwhile);
        if (lostMeanwhile) {
            EXPECT_EQ(rig.dialog.lblScan->text(), QStringLiteral("Link Broken"));
            EXPECT_TRUE(rig.dialog.btnOK->isEnabled() && rig.dialog.btnId->isEnabled() && rig.dialog.btnExit->isEnabled());
        } else {
            EXPECT_FALSE(rig.dialog.btnOK->isEnabled()); // the buttons stay as the search left them
        }
    }
}

TEST(ConnectDialog, ASearchStartedWhileALinkIsUpEndsItsSilentTryByTheWatchdog)
{
    // A processor was found earlier and its link is still up when the user
    // starts a new search; the new network try stays silent. Its watchdog
    // must end it and go on to the port, not take the old link's answer for
    // the try's and close the dialog over a try that never ends.
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1"));
    Rig rig;
    rig.main.outcomes = {{"/dev/ttyS1", Outcome::Fail}}; // the network: silent
    rig.dialog.ReportTry(1, rig.dialog.CurrentTry());
    ASSERT_TRUE(WaitFor([&] { return !rig.dialog.tmConnect->Enabled(); }));
    ASSERT_TRUE(rig.dialog.IsDeviceFound());

    rig.dialog.Show();
    rig.dialog.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
    EXPECT_EQ(rig.main.Tries(), (QStringList{"net", "com /dev/ttyS1"}));
    EXPECT_EQ(rig.main.calls.count(QStringLiteral("disconnect")), 2);
    EXPECT_TRUE(rig.dialog.isVisible());
    EXPECT_EQ(rig.dialog.lblScan->text(), QStringLiteral("No Device found."));
    EXPECT_FALSE(rig.dialog.IsDeviceFound());
}

TEST(ConnectDialog, NewsOfAnEarlierSearchsTryLeavesTheRunningTryAlone)
{
    // The first search's network try is still silent when the user starts a
    // second search; the first try's news comes after that, while the second
    // search's own try runs. It must neither end that try (a step that drops
    // its link and goes on, or ends the search with "no processor") nor
    // close the dialog nor show a broken link: the second try goes on and
    // finds the processor.
    struct Case {
        const char* name;
        std::function<void(TfmNetwork&, LConnectTry)> news;
    };
    const Case cases[] = {
        {"a failed try", [](TfmNetwork& d, LConnectTry of) { d.ReportTry(0, of); }},
        {"a processor found", [](TfmNetwork& d, LConnectTry of) { d.ReportTry(1, of); }},
        {"a link lost", [](TfmNetwork& d, LConnectTry of) { d.LinkLost(of); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1"));
        Rig rig;
        rig.main.outcomes = {{"/dev/ttyS1", Outcome::Fail}}; // the network: silent, answered by hand
        HeldWatchDog dog(rig.dialog.tmWatchDog);             // no try ends by its time here
        std::vector<LConnectTry> tries;
        rig.main.onConnect = [&](const QString&) { tries.push_back(rig.dialog.CurrentTry()); };
        std::vector<std::string> enabled;
        EventRecorder recorder([&](QObject* watched, QEvent* event) {
            auto* button = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::EnabledChange && button->isEnabled())
                enabled.push_back(button->objectName().toStdString());
        });
        for (QWidget* button : {rig.dialog.btnOK, rig.dialog.btnId, rig.dialog.btnExit})
            button->installEventFilter(&recorder);

        rig.dialog.Show();
        rig.dialog.StartSearch();
        ASSERT_TRUE(WaitFor([&] { return tries.size() == 1; }));
        rig.dialog.StartSearch();
        ASSERT_TRUE(WaitFor([&] { return tries.size() == 2; }));
        ASSERT_NE(tries[0], tries[1]);
        const std::string scanning = rig.dialog.lblScan->text().toStdString();

        c.news(rig.dialog, tries[0]);
        EXPECT_FALSE(rig.dialog.tmConnect->Enabled() || rig.dialog.tmLinkBroken->Enabled()) << "a step was armed";
        QTest::qWait(100); // ten steps' time: nothing was armed, nothing comes
        EXPECT_TRUE(rig.dialog.isVisible());
        EXPECT_FALSE(rig.dialog.IsDeviceFound());
        EXPECT_EQ(rig.dialog.lblScan->text().toStdString(), scanning);
        EXPECT_EQ(rig.dialog.lblDeviceID->text().toStdString(), "1/2");

        // The second search's try answers: the dialog closes on it.
        rig.dialog.ReportTry(1, tries[1]);
        ASSERT_TRUE(WaitFor([&] { return !rig.dialog.isVisible(); }));
        EXPECT_TRUE(rig.dialog.IsDeviceFound());
        EXPECT_EQ(rig.main.Tries().join(QLatin1Char(',')).toStdString(), "net,net");
        EXPECT_EQ(rig.main.calls.count(QStringLiteral("disconnect")), 0);
        EXPECT_TRUE(enabled.empty()) << "a button came on during the search";
        for (QWidget* button : {rig.dialog.btnOK, rig.dialog.btnId, rig.dialog.btnExit})
            button->removeEventFilter(&recorder);
    }
}

TEST(ConnectDialog, APortThatCannotBeOpenedShowsTheBrokenLinkThenTheWatchdogGoesOn)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1:/dev/ttyS2"));
    Rig rig;
    rig.main.deviceAddress = 0;
    rig.main.outcomes = {{"/dev/ttyS1", Outcome::OpenFail}, {"/dev/ttyS2", Outcome::Found}};
    HeldWatchDog dog(rig.dialog.tmWatchDog);
    rig.dialog.Show();
    rig.dialog.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return rig.dialog.lblScan->text() == QStringLiteral("Link Broken") && dog.Due() > 0; }));
    EXPECT_EQ(rig.dialog.lblDeviceID->text(), QString());
    // The search goes on, so its buttons stay off.
    EXPECT_FALSE(rig.dialog.btnOK->isEnabled() || rig.dialog.btnId->isEnabled() || rig.dialog.btnExit->isEnabled());
    EXPECT_FALSE(rig.dialog.IsDeviceFound());
    EXPECT_TRUE(rig.main.calls.contains(QStringLiteral("progress close")));
    EXPECT_EQ(rig.main.Tries(), QStringList{"com /dev/ttyS1"});

    // The first try's watchdog moves the search on to the next port.
    dog.Release();
    ASSERT_TRUE(WaitFor([&] { return !rig.dialog.isVisible(); }));
    EXPECT_EQ(rig.main.Tries(), (QStringList{"com /dev/ttyS1", "com /dev/ttyS2"}));
    EXPECT_TRUE(rig.dialog.IsDeviceFound());
}

TEST(ConnectDialog, TheButtonsStayOffFromTheSearchsStartToItsEnd)
{
    // Each case has the link-broken step fire while a search runs; the try
    // that lasts (silent, until its watchdog) keeps the search going well
    // after it.
    struct Case {
        const char* name;
        quint32 address;
        const char* ports;
        std::map<QString, Outcome> outcomes;
        bool lostBeforeTheSearch; // the step of a link lost just before
        QString lostDuringTry;    // a link that ends while this try runs
        int candidates;
    };
    const std::vector<Case> cases = {
        {"a link lost just before the search", 0x0100007F, "", {}, true, QString(), 1},
        {"a port that cannot be opened", 0, "/dev/ttyS1:/dev/ttyS2",
         {{"/dev/ttyS1", Outcome::OpenFail}, {"/dev/ttyS2", Outcome::Fail}}, false, QString(), 2},
        {"the link of the network try ends", 0x0100007F, "/dev/ttyS1", {{"/dev/ttyS1", Outcome::Fail}}, false,
         QStringLiteral("net"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv ports(kSerialPortsVariable, QByteArray(c.ports));
        Rig rig;
        rig.main.deviceAddress = c.address;
        rig.main.outcomes = c.outcomes;
        rig.main.onConnect = [&](const QString& call) {
            if (call == c.lostDuringTry) {
                const LConnectTry of = rig.dialog.CurrentTry();
                QTimer::singleShot(0, &rig.dialog, [&rig, of] { rig.dialog.LinkLost(of); });
            }
        };
        // Every button that comes on, with the number of tries dropped by then.
        std::vector<std::pair<std::string, qsizetype>> enabled;
        EventRecorder recorder([&](QObject* watched, QEvent* event) {
            auto* button = static_cast<QWidget*>(watched);
            if (event->type() == QEvent::EnabledChange && button->isEnabled())
                enabled.emplace_back(button->objectName().toStdString(), rig.main.calls.count(QStringLiteral("disconnect")));
        });
        for (QWidget* button : {rig.dialog.btnOK, rig.dialog.btnId, rig.dialog.btnExit})
            button->installEventFilter(&recorder);

        rig.dialog.Show();
        if (c.lostBeforeTheSearch)
            rig.dialog.LinkLost(rig.dialog.CurrentTry());
        // The try that lasts is still on when the link-broken step has come.
        auto dog = std::make_unique<HeldWatchDog>(rig.dialog.tmWatchDog);
        rig.dialog.StartSearch();
        ASSERT_TRUE(WaitFor([&] {
            return !rig.dialog.tmLinkBroken->Enabled() && rig.main.calls.contains(QStringLiteral("progress close")) &&
                   dog->Due() > 0;
        }));
        // The step of a link lost before the search belongs to no try of it:
        // the search's own text stays.
        EXPECT_EQ(rig.dialog.lblScan->text().toStdString(),
                  c.lostBeforeTheSearch ? rig.main.LookupText(QStringLiteral("SID_SCAN_NET")).toStdString() : "Link Broken");
        EXPECT_FALSE(rig.dialog.btnOK->isEnabled() || rig.dialog.btnId->isEnabled() || rig.dialog.btnExit->isEnabled());
        EXPECT_EQ(rig.main.calls.count(QStringLiteral("disconnect")), 0);
        dog->Release();
        dog.reset();

        ASSERT_TRUE(WaitFor([&] { return rig.dialog.lblScan->text() == QStringLiteral("No Device found."); }));
        EXPECT_EQ(rig.main.Tries().size(), c.candidates);
        // The buttons came on once each, and only when the last try was dropped.
        const std::vector<std::pair<std::string, qsizetype>> atTheEnd = {
            {"btnOK", c.candidates}, {"btnId", c.candidates}, {"btnExit", c.candidates}};
        EXPECT_EQ(enabled, atTheEnd);

        // And then they work: a new search starts.
        rig.main.calls.clear();
        rig.dialog.btnOK->click();
        EXPECT_EQ(rig.main.calls.mid(0, 2), (QStringList{"hid look", "hid reopen"}));
        EXPECT_FALSE(rig.dialog.btnOK->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return !rig.main.Tries().isEmpty(); }));
        for (QWidget* button : {rig.dialog.btnOK, rig.dialog.btnId, rig.dialog.btnExit})
            button->removeEventFilter(&recorder);
    }
}

TEST(ConnectDialog, LinkLostClearsTheFoundFlagAndClosesTheProgressWindow)
{
    Rig rig;
    rig.dialog.ReportTry(1, rig.dialog.CurrentTry());
    EXPECT_TRUE(rig.dialog.IsDeviceFound());
    rig.dialog.tmConnect->Stop();
    rig.dialog.LinkLost(rig.dialog.CurrentTry());
    EXPECT_FALSE(rig.dialog.IsDeviceFound());
    EXPECT_EQ(rig.main.calls, QStringList{"progress close"});
    EXPECT_TRUE(rig.dialog.tmLinkBroken->Enabled());
}

TEST(ConnectDialog, SearchButtonLooksForUsbAgainBeforeTheSearch)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray(""));
    Rig rig;
    rig.main.hasHid = true;
    rig.dialog.Show();
    rig.dialog.btnOK->click();
    EXPECT_EQ(rig.main.calls, (QStringList{"hid look", "hid reopen"}));
    EXPECT_FALSE(rig.dialog.btnOK->isEnabled());
    EXPECT_EQ(rig.dialog.extraCandidate, 1);
    EXPECT_EQ(rig.dialog.tryIndex, 1);
    ASSERT_TRUE(WaitFor([&] { return rig.main.calls.contains(QStringLiteral("usb")); }));
}

TEST(ConnectDialog, DemoEnablesTheOnlineButtonAndCloses_SetOpensTheSetup)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray(""));
    Rig rig;
    rig.main.deviceAddress = 0;
    rig.dialog.Show();
    rig.dialog.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return SearchOver(rig.dialog); }));
    rig.main.calls.clear();

    rig.dialog.btnId->click();
    EXPECT_EQ(rig.main.calls, QStringList{"setup"});
    EXPECT_TRUE(rig.dialog.isVisible());

    rig.dialog.btnExit->click();
    EXPECT_EQ(rig.main.calls, (QStringList{"setup", "online button"}));
    EXPECT_FALSE(rig.dialog.isVisible());
}

TEST(ConnectDialog, TextsComeFromTheTablesWhenShown)
{
    for (const char* language : {kLanguageEnglish, kLanguageChineseGB}) {
        Rig rig;
        rig.main.language = QString::fromLatin1(language);
        rig.dialog.Show();
        const auto text = [&](const char* key) { return rig.main.LookupText(QString::fromLatin1(key)); };
        EXPECT_EQ(rig.dialog.windowTitle(), text("SID_CONNECT")) << language;
        EXPECT_EQ(rig.dialog.btnOK->text(), text("SID_START_SCAN")) << language;
        EXPECT_EQ(rig.dialog.btnExit->text(), text("SID_DEMO")) << language;
        EXPECT_EQ(rig.dialog.btnId->text(), text("SID_SET")) << language;
    }
    // The English ones, spelled out.
    Rig rig;
    rig.dialog.Show();
    EXPECT_EQ(rig.dialog.windowTitle(), QStringLiteral("Connect"));
    EXPECT_EQ(rig.dialog.btnOK->text(), QStringLiteral("Scaning"));
    EXPECT_EQ(rig.dialog.btnExit->text(), QStringLiteral("Demo"));
    EXPECT_EQ(rig.dialog.btnId->text(), QStringLiteral("Set"));
}

TEST(ConnectDialog, StaysOnTopWithoutSystemButtonsCentredOnTheScreen)
{
    Rig rig;
    rig.dialog.move(0, 0);
    rig.dialog.Show();
    const Qt::WindowFlags flags = rig.dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    QScreen* screen = rig.dialog.screen();
    ASSERT_NE(screen, nullptr);
    const QPoint offset = rig.dialog.frameGeometry().center() - screen->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);
}

TEST(ConnectDialog, TheModalShowEndsWhenAProcessorIdentifiesItself)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray(""));
    Rig rig;
    rig.dialog.SetTiming(AnsweredTiming());
    rig.main.hasHid = true;
    rig.main.outcomes = {{"usb", Outcome::Found}};
    rig.dialog.ResetProgress();
    QTimer guard; // a hanging loop fails instead of blocking
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { rig.dialog.Hide(); });
    guard.start(10000);
    int positionAtShow = -1;
    bool modal = false;
    rig.dialog.OnShow = [&](LForm* f) {
        rig.dialog.FormShow(f);
        positionAtShow = rig.dialog.pbScan->value();
        modal = rig.dialog.IsModal();
    };
    rig.dialog.SearchAndShow(); // returns when the dialog closes
    EXPECT_TRUE(guard.isActive());
    EXPECT_FALSE(rig.dialog.isVisible());
    EXPECT_TRUE(modal);
    EXPECT_EQ(positionAtShow, 1); // the search had begun before the show
    EXPECT_EQ(rig.main.calls, (QStringList{"hid look", "hid reopen", "usb"}));

    // Showing again while the dialog is up neither nests nor throws.
    rig.dialog.Show();
    EXPECT_NO_THROW(rig.dialog.ShowDialog());
    EXPECT_TRUE(rig.dialog.isVisible());
    EXPECT_FALSE(rig.dialog.IsModal());
}

TEST(ConnectDialog, ResetProgressEmptiesTheBar)
{
    ScopedEnv ports(kSerialPortsVariable, QByteArray("/dev/ttyS1"));
    Rig rig;
    rig.main.hasHid = true;
    rig.dialog.StartSearch();
    EXPECT_EQ(rig.dialog.pbScan->value(), 1);
    rig.dialog.ResetProgress();
    EXPECT_EQ(rig.dialog.pbScan->value(), 0);
}
