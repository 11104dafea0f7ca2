#include "soak_runner.h"

#include "soak_replay.h"

#include "bitmap_button.h"
#include "combo_box.h"
#include "delay_window.h"
#include "dynamics_entry.h"
#include "dynamics_window.h"
#include "dynamics_windows.h"
#include "edit.h"
#include "eq_text_rules.h"
#include "eq_windows.h"
#include "forms.h"
#include "information_dialog.h"
#include "label.h"
#include "lock_dialogs.h"
#include "main_window.h"
#include "network_dialog.h"
#include "process_dialog.h"
#include "response_graph.h"
#include "sim_server.h"
#include "timer.h"
#include "track_bar.h"
#include "unit_control.h"
#include "up_down.h"
#include "window_lists.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <sstream>

namespace soak {

namespace {

// The runner the window lists' refresh hook reports to (the lists outlive it).
LSoakRunner* g_runner = nullptr;
std::uint64_t* g_refreshes = nullptr;

constexpr std::chrono::milliseconds kCutTimeout{250};
// A closed TCP connection ends the link as soon as its end reaches the
// editor; the close comes after a reply, which a delay fault can hold back
// for up to 1.6 s. Missing replies would take seven reply timeouts of at
// least a second.
constexpr std::chrono::milliseconds kClosedNoticed{5000};

int Uniform(std::mt19937_64& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

QString Suffix(int c)
{
    return c < 4 ? QStringLiteral("In") + QChar(u'A' + c) : QStringLiteral("Out%1").arg(c - 3);
}

std::string Hex(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v);
    return buf;
}

// Calls back on every show of the window it filters.
class LShowWatch : public QObject {
public:
    explicit LShowWatch(std::function<void()> onShow) : onShow_(std::move(onShow)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && onShow_)
            onShow_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onShow_;
};

// The characters of a lock password the script types: the dialogs take
// letters in either case (and send them in upper case) and digits.
constexpr char kPasswordCharacters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz0123456789";

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// Where an offset of the parameter image lies, for a failure message.
std::string DescribeOffset(std::size_t at)
{
    namespace img = sim::img;
    std::ostringstream out;
    out << "offset " << at << " (";
    if (at < img::kInputs) {
        out << (at < img::kPresetName ? "stored flag" : "preset name");
    } else if (at < img::kOutputs) {
        const std::size_t c = (at - img::kInputs) / img::kInputSize;
        out << "input " << char('A' + c) << " record byte " << (at - img::Record(int(c)));
    } else if (at < img::kInputMute) {
        const std::size_t c = (at - img::kOutputs) / img::kOutputSize;
        out << "output " << c + 1 << " record byte " << (at - img::Record(int(c + 4)));
    } else if (at < img::kBandBypass) {
        out << "mute words";
    } else if (at < img::kWorkMode) {
        out << "band bypass word of channel " << (at - img::kBandBypass) / 2;
    } else if (at < img::kInputEqBypass) {
        out << "test signal";
    } else {
        out << "EQ bypass words";
    }
    out << ")";
    return out.str();
}

} // namespace

std::string LSoakReport::Summary() const
{
    std::ostringstream out;
    std::uint64_t total = 0;
    for (auto n : faults)
        total += n;
    out << "soak: " << sessions << " sessions (" << tcpSessions << " TCP, " << serialSessions << " serial) in "
        << static_cast<int>(seconds + 0.5) << " s\n";
    out << "soak: faults injected " << total << ":";
    for (std::size_t k = 0; k < kFaultKinds; ++k)
        out << ' ' << FaultName(static_cast<LFault>(k)) << ' ' << faults[k];
    out << "\n";
    char gap[32];
    std::snprintf(gap, sizeof gap, "%.1f", maxUiGapMs);
    char raw[32];
    std::snprintf(raw, sizeof raw, "%.1f", maxRawUiGapMs);
    char blocked[32];
    std::snprintf(blocked, sizeof blocked, "%.1f", maxUiBlockedMs);
    out << "soak: max UI-thread gap " << gap << " ms (" << (maxUiGapWhere.empty() ? "-" : maxUiGapWhere)
        << "); wall clock with the waits for a busy machine's processors " << raw << " ms\n";
    out << "soak: longest the UI thread was blocked " << blocked << " ms ("
        << (maxUiBlockedWhere.empty() ? "-" : maxUiBlockedWhere) << ")\n";
    out << "soak: links lost " << linkLosses << " (faults, and cables pulled to end " << spoiledStalls
        << " jobs left waiting by a spoiled reply: another device ID, garbage or split; " << linksReplaced
        << " replaced by a new link between two looks)\n";
    out << "soak: uploads checked " << uploadsChecked << ", downloads checked " << downloadsChecked
        << ", images compared before/after the resynchronisation " << imagesComparedBeforeResync << "/"
        << imagesCompared << " (" << ignoredSettings
        << " before differed only by settings the processor ignored while silent, a stray reply taken for their "
           "answer)\n";
    out << "soak: EQ window edits: " << eqTyped << " band values typed or types picked, " << eqCrossover
        << " crossover edits, " << eqDrags << " drags (" << eqDragMoves << " mouse moves), " << eqResets
        << " EQ resets\n";
    out << "soak: dynamics window edits: " << dynTyped << " values typed (" << dynRefused << " refused), " << dynSteps
        << " up-down or slider steps\n";
    out << "soak: delay window edits: " << delayTyped << " values typed (" << delayRefused << " refused), "
        << delayDrags << " delay-line drags (" << delayDragMoves << " mouse moves)\n";
    out << "soak: drags that lost their link: " << dragsLinkLost << " (" << dragsOutlivingLink
        << " still held after the link had gone; " << strayMoveCommands
        << " commands sent by moves without the button)\n";
    out << "soak: locks: " << locks << " through the dialog, " << locksAfterLostPoll
        << " after a lost level-poll reply; " << locksHeld << " held, " << locksIgnored << " ignored while silent, "
        << lockLossesReported << " reported lost (" << lockLossesLocked << " locked anyway); " << unlockSubmits
        << " unlock passwords typed\n";
    out << "soak: failures " << failures.size() << "\n";
    for (const LSoakFailure& f : failures)
        out << "soak: FAILURE session " << f.session << " step " << f.step << ": " << f.what << "\n";
    return out.str();
}

LSoakRunner::LSoakRunner(TfmMain& window, sim::LSimServer& server, LSoakOptions options)
    : w_(window), server_(server), options_(options), faults_(server), files_(std::make_unique<QTemporaryDir>())
{
    g_runner = this;
    g_refreshes = &refreshes_;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        LWindowLists::Get().AddRefresh([] {
            if (!g_runner || !g_refreshes)
                return;
            ++*g_refreshes;
            g_runner->SnapshotAtRefresh();
        });
    }
    QObject::connect(&w_, &TfmMain::UploadFinished, &supervisor_, [this] { uploadFinished_ = true; });
    if (options_.verbose) {
        // Which reply the editor took, and when: with the processor's log of
        // what it received (printed with a failure) it tells which reply was
        // taken for which frame.
        QObject::connect(&w_, &TfmMain::ReplyDispatched, &supervisor_, [this](const LCmd& reply, quint32 ms) {
            if (reply.GetCode() == code::CM_MCS_READ_LEVEL)
                return;
            std::string line = "reply taken " + Hex(reply.GetCode());
            const LBytes& data = reply.GetData();
            for (std::size_t i = 0; i < data.size() && i < 4; ++i)
                line += " " + Hex(data[i]).substr(2);
            Note(line + (data.size() > 4 ? " ..." : "") + " (" + std::to_string(ms) + " ms)");
        });
    }
    faults_.OnLog = [this](const std::string& line) { Note(line); };
    supervisor_.setInterval(5);
    QObject::connect(&supervisor_, &QTimer::timeout, [this] { Tick(); });
    w_.askForUploadFile = false; // the runner saves the file itself
    if (fmNetwork) {
        connectDialogWatch_ = std::make_unique<LShowWatch>([this] {
            ++connectDialogShows_;
            Note("the connect dialog shows" + std::string(w_.connected ? "" : " (no link)"));
        });
        fmNetwork->installEventFilter(connectDialogWatch_.get());
    }
    // The address is the user's: a discovery answer never replaces it.
    w_.SetDeviceAddress(0x0100007Fu);
    tcpPort_ = server_.StartTcp(0);
    ptyPath_ = server_.StartPty();
}

LSoakRunner::~LSoakRunner()
{
    supervisor_.stop();
    if (fmNetwork && connectDialogWatch_)
        fmNetwork->removeEventFilter(connectDialogWatch_.get());
    connectDialogWatch_.reset();
    g_runner = nullptr;
    g_refreshes = nullptr;
}

LSoakRunner::ms LSoakRunner::Scaled(ms value) const
{
    return ms(static_cast<std::int64_t>(static_cast<double>(value.count()) * options_.timeScale));
}

void LSoakRunner::Note(const std::string& line)
{
    const Clock::time_point now = Clock::now();
    const double at = std::chrono::duration<double>(now - stepStart_).count();
    const double inSession = std::chrono::duration<double>(now - sessionStart_).count();
    char head[112];
    std::snprintf(head, sizeof head, "soak: session %d %s +%.2f s [%.3f]: ", session_, step_.c_str(), at, inSession);
    history_.push_back(head + line);
    if (history_.size() > 40)
        history_.pop_front();
    if (!options_.verbose)
        return;
    std::printf("%s\n", history_.back().c_str());
    std::fflush(stdout);
}

void LSoakRunner::Fail(const std::string& what)
{
    report_.failures.push_back({session_, step_, what});
    std::printf("soak: failure in session %d step %s: %s\n", session_, step_.c_str(), what.c_str());
    if (!options_.verbose) {
        // What led there: the last steps, faults and link events.
        for (const std::string& line : history_)
            std::printf("soak:   before it: %s\n", line.c_str() + 6);
        history_.clear();
    }
    std::fflush(stdout);
}

std::string LSoakRunner::JobState() const
{
    std::ostringstream out;
    out << "connected " << w_.connected << ", online " << w_.online << ", job step " << w_.jobStep
        << ", progress " << (fmProcess && fmProcess->FlowRunning()) << ", link "
        << (HasTransport() ? (LinkQuiet() ? "idle" : "busy") : "none");
    return out.str();
}

bool LSoakRunner::HasTransport() const { return w_.commProc || w_.usbProc || w_.netProc; }

bool LSoakRunner::LinkQuiet() const
{
    const LLinkCore* link = w_.commProc ? static_cast<const LLinkCore*>(w_.commProc.get())
                            : w_.netProc ? static_cast<const LLinkCore*>(w_.netProc.get())
                                         : static_cast<const LLinkCore*>(w_.usbProc.get());
    return !link || (!link->IsBusy() && link->QueuedFrames() == 0);
}

bool LSoakRunner::WaitFor(const std::function<bool()>& done, ms limit, const char* what)
{
    const Clock::time_point deadline = Clock::now() + Scaled(limit);
    while (!done()) {
        if (stepGivenUp_)
            return false;
        if (Clock::now() > deadline) {
            Note(std::string("gave up waiting for ") + what);
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Then sleep in the event loop's own wait, which the next event ends
        // (the supervisor's tick, the probe's call every few ms): a timed
        // sleep here could overshoot by tens of ms on a busy virtual machine,
        // which the probe would charge to the editor.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// ---- The supervisor -----------------------------------------------------------------

void LSoakRunner::Tick()
{
    // Nothing may leave a timer's handler.
    try {
        const Clock::time_point now = Clock::now();
        faults_.Tick(now);
        WatchLink(now);
        AnswerDialogs(now);
        WatchStall(now);
        for (const LUiLatencyProbe::Gap& gap : probe_.TakeNotedGaps()) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "UI-thread gap of %.1f ms (wall %.1f ms, running %.1f ms, blocked %.1f ms, Qt's pool threads "
                          "painting meanwhile %.1f ms; posted at %.6f s)",
                          gap.ms, gap.rawMs, gap.runMs, gap.blockedMs, gap.poolMs, gap.sentS);
            Note(text + (gap.stacks.empty() ? std::string() : "; the UI thread meanwhile:\n" + gap.stacks));
        }
        if (now > stepDeadline_ && !stepGivenUp_)
            GiveUpStep("did not finish in time");
    } catch (const std::exception& e) {
        Fail(std::string("the soak's supervisor failed: ") + e.what());
    }
}

void LSoakRunner::SnapshotAtRefresh()
{
    eqWindowsBehind_ = 0; // every window shows the model again
    dynamicsWindowsBehind_ = 0;
    // Which link the read belongs to: the one opened by the last CONNECT
    // the processor answered before it ended.
    connectsAtRefresh_ = server_.Processor().ConnectCount();
    if (options_.verbose)
        Note("the windows were refreshed (a read of the image ended; CONNECTs answered " +
             std::to_string(connectsAtRefresh_) + ")");
    if (!w_.connected)
        return;
    // The refresh ends a read of the whole image, inside the handler of its
    // last block: nothing the script edits can be on its way. The log first:
    // a frame handled in between is then in both, and replaying a setting
    // the image already holds changes nothing.
    syncLogLength_ = server_.Processor().ReceivedCount();
    const sim::LSimImage image = server_.Processor().Image();
    syncImage_.assign(image.begin(), image.end());
    const LImageBytes ours = ImageToBytes(w_.unitControl->Image());
    modelAtSync_.assign(ours.begin(), ours.end());
    std::size_t differing = 0;
    for (std::size_t i = 2; i < ours.size(); ++i)
        differing += ours[i] != image[i] ? 1 : 0;
    if (differing != 0)
        Note("right after the image was read the model differs from the processor in " + std::to_string(differing) +
             " bytes");
}

void LSoakRunner::WatchLink(Clock::time_point now)
{
    const bool connected = w_.connected;
    // Every link the editor opens starts with a CONNECT that the processor
    // answers. A search started while the editor is connected (the connect
    // dialog can offer one after a failed try whose link came up late)
    // replaces the link, and on this machine the new link can be connected
    // before the next tick: the editor is then never seen unconnected, but
    // the old link has ended all the same, and the new one is not
    // synchronised until its own read of the image has ended.
    const std::uint64_t connects = server_.Processor().ConnectCount();
    const bool replaced = connects != connectsSeen_ && wasConnected_ && connected;
    connectsSeen_ = connects;
    if ((wasConnected_ && !connected) || replaced) {
        ++linkEnds_;
        synced_ = false;
        awaiting_ = false; // what the step waited for has ended with the link
        if (expectLinkEnd_) {
            expectLinkEnd_ = false;
        } else {
            ++report_.linkLosses;
            report_.linksReplaced += replaced ? 1 : 0;
            Note(replaced ? "link replaced by a new one between two ticks" : "link lost");
        }
        // The editor has noticed the cut: the processor may be found again
        // (a serial line answers again; its searches open the port at once,
        // so a moment with no transport may never be seen below).
        if (faults_.LinkCut())
            faults_.LinkGone();
    }
    if (!wasConnected_ && connected)
        synced_ = false; // a new link: synchronised once its image is read
    wasConnected_ = connected;
    // Every read of the whole image ends with the refresh of every window
    // (the synchronisation, a recall, a resynchronisation). Only a read that
    // ended after the open link's CONNECT synchronises it: one that ended
    // before, within the same tick, was the old link's.
    if (refreshes_ != refreshesSeen_) {
        refreshesSeen_ = refreshes_;
        if (connected && connectsAtRefresh_ == connects)
            synced_ = true;
    }
    if (!connected)
        stallCut_ = false; // the cut has done its work
    const bool closed = faults_.CutIsClosedConnection();
    if (!closed) {
        closedSince_.reset();
        closedLate_ = false;
    } else if (!closedSince_) {
        closedSince_ = now;
    }
    // A closed connection must end the link by itself.
    const bool closedOverdue = closed && now - *closedSince_ > kClosedNoticed;
    if (closedOverdue && HasTransport() && !closedLate_) {
        closedLate_ = true;
        Fail("the processor closed the connection " + std::to_string(kClosedNoticed.count()) +
             " ms ago and the editor still holds the link (" + JobState() + ")");
    }
    if (faults_.LinkCut()) {
        // A silent processor is noticed only by missing replies; with the
        // timeouts of a job that takes minutes. It is the same path with a
        // short timeout, so the soak shortens it while the cut lasts (for a
        // closed connection only once the editor has failed to notice it).
        if (HasTransport()) {
            if ((!closed || closedOverdue) && w_.GetTimeoutOfOpenLink() != int(kCutTimeout.count()))
                w_.SetLinkTimeout(int(kCutTimeout.count()));
        } else {
            faults_.LinkGone();
        }
    }
}

void LSoakRunner::AnswerDialogs(Clock::time_point now)
{
    if (fmInformation && fmInformation->isVisible()) {
        const QString message = fmInformation->lbMessage->text();
        Note("information: " + message.toStdString());
        // The password typed into the unlock prompt is the one the lock
        // dialog sent: the processor has no reason to refuse it.
        if (message == QLatin1String(kPasswordErrorMessage))
            Fail("the processor refused the password typed into the unlock prompt (it holds '" +
                 server_.Processor().Password() + "', typed '" + lockTyped_ + "'; processor " +
                 (server_.Processor().Locked() ? "locked" : "not locked") + "; " + JobState() + ")");
        fmInformation->Close();
    }
    AnswerLockDialog(now);
    AnswerUnlockPrompt(now);
    if (!fmNetwork || !fmNetwork->isVisible() || !fmNetwork->btnOK->isEnabled()) {
        dialogSeen_.reset(); // no dialog, or its search runs
        return;
    }
    if (!dialogSeen_) {
        dialogSeen_ = now;
        return;
    }
    if (now - *dialogSeen_ < std::chrono::milliseconds(150))
        return; // a person takes a moment
    dialogSeen_.reset();
    if (wantOnline_ && searches_ < 40) {
        ++searches_;
        Note("search started in the connect dialog");
        fmNetwork->btnOK->click();
    } else {
        if (wantOnline_)
            Fail(std::string("40 searches did not find the processor (") + (serial_ ? "serial" : "TCP") + ", pty " +
                 (server_.PtyHungUp() ? "hung up" : "answering") + ", link cut " +
                 (faults_.LinkCut() ? "yes" : "no") + "; " + JobState() + ")");
        fmNetwork->btnExit->click();
    }
}

void LSoakRunner::WatchStall(Clock::time_point now)
{
    // A link that is read after connecting waits as a step does, whatever
    // modal show holds the script meanwhile.
    const bool waiting = awaiting_ || (wantOnline_ && w_.connected && !synced_);
    if (!waiting || stallCut_ || stepGivenUp_ || !w_.connected || !HasTransport()) {
        windowStart_.reset();
        busySince_.reset();
        return;
    }
    const std::uint64_t replies = server_.Processor().ReplyCount();
    auto restart = [&] {
        windowStart_ = now;
        windowReplies_ = replies;
    };
    if (!windowStart_)
        restart();
    // Progress: a frame that waits long for its answer (a lost or slow
    // reply: the resend comes), or a run of answers. A heartbeat is one
    // quick round trip every two seconds; it keeps the link alive but moves
    // no job on (except one that waits for any acknowledgement).
    if (!LinkQuiet()) {
        if (!busySince_)
            busySince_ = now;
        if (now - *busySince_ > std::chrono::milliseconds(200))
            restart();
    } else {
        busySince_.reset();
    }
    if (replies > windowReplies_ + 3)
        restart();
    if (now - *windowStart_ < Scaled(std::chrono::milliseconds(6000)))
        return;
    // Only heartbeats for a while although the step waits for the
    // processor: a reply the editor waited for was not taken, and no resend
    // will come.
    windowStart_.reset();
    // (The reply went by some time before: a slow or silent phase since
    // then keeps the window open; every fault of the step counts.)
    const std::vector<LFault> around = faults_.KindsSince(stepStart_);
    std::string names;
    bool spoiled = false;
    for (LFault kind : around) {
        names += names.empty() ? "" : ", ";
        names += FaultName(kind);
        spoiled = spoiled || LSoakFaults::SpoilsReplies(kind);
    }
    if (names.empty())
        names = "none";
    if (spoiled) {
        ++report_.spoiledStalls;
        Note("job left waiting after a spoiled reply (faults: " + names + "; " + JobState() + "); the cable is pulled");
    } else {
        Fail("only heartbeats went over the link for 6 s while the step waited for the processor (faults: " + names +
             "; " + JobState() + ")");
    }
    // Nothing in the editor ends such a wait (the progress window has no
    // close box, a download keeps the main window disabled): the user
    // pulls the cable; the editor notices the dead link and the user
    // connects again.
    faults_.StopAll();
    faults_.CutLink();
    stallCut_ = true;
}

void LSoakRunner::GiveUpStep(const std::string& why)
{
    stepGivenUp_ = true;
    Fail(why + " (" + JobState() + ")");
    faults_.StopAll();
    // End whatever holds the UI thread in a modal show.
    if (fmProcess && fmProcess->FlowRunning())
        fmProcess->FinishFlow();
    if (fmNetwork && fmNetwork->isVisible())
        fmNetwork->btnExit->click();
    if (fmLockSetup && fmLockSetup->isVisible())
        fmLockSetup->btnExit->click();
    if (fmLockPassWord && fmLockPassWord->isVisible())
        fmLockPassWord->bnCancel->click();
    if (HasTransport() || w_.connected) {
        expectLinkEnd_ = true;
        w_.Disconnect();
    }
}

// ---- The run --------------------------------------------------------------------------

LSoakReport LSoakRunner::Run()
{
    const Clock::time_point start = Clock::now();
    if (options_.verbose) {
        probe_.SetNoteAbove(40);
        probe_.SampleStacksWhenLate(40);
    }
    probe_.Start();
    watchdog_ = std::make_unique<LHangWatchdog>(probe_, Scaled(std::chrono::seconds(30)));
    supervisor_.start();
    wasConnected_ = w_.connected;
    connectsSeen_ = server_.Processor().ConnectCount();
    connectsAtRefresh_ = connectsSeen_;
    for (int i = options_.firstSession; i < options_.firstSession + options_.sessions; ++i) {
        const Clock::time_point sessionStart = Clock::now();
        RunSession(i);
        std::uint64_t total = 0;
        for (auto n : faults_.Counts())
            total += n;
        std::printf("soak: session %d (%s) done in %.1f s; faults so far %llu, max UI gap so far %.1f ms, failures %zu, "
                    "objects %zu in %zu windows\n",
                    i, serial_ ? "serial" : "TCP", std::chrono::duration<double>(Clock::now() - sessionStart).count(),
                    static_cast<unsigned long long>(total), probe_.MaxGapMs(), report_.failures.size(),
                    std::size_t(w_.findChildren<QObject*>().size()), std::size_t(QApplication::topLevelWidgets().size()));
        std::fflush(stdout);
    }
    supervisor_.stop();
    watchdog_.reset();
    probe_.Stop();
    report_.sessions = options_.sessions;
    report_.faults = faults_.Counts();
    report_.maxUiGapMs = probe_.MaxGapMs();
    report_.maxRawUiGapMs = probe_.MaxRawGapMs();
    report_.maxUiGapWhere = probe_.MaxGapWhere();
    report_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    report_.maxUiBlockedMs = probe_.MaxBlockedMs();
    report_.maxUiBlockedWhere = probe_.MaxBlockedWhere();
    session_ = -1;
    step_ = "-";
    char text[200];
    if (report_.maxUiBlockedMs > options_.uiGapLimitMs) {
        std::snprintf(text, sizeof text, "the UI thread was blocked %.1f ms while its event loop should turn (limit %.0f ms) in %s",
                      report_.maxUiBlockedMs, options_.uiGapLimitMs, report_.maxUiBlockedWhere.c_str());
        Fail(text);
    }
    if (report_.maxUiGapMs > options_.uiBusyLimitMs) {
        std::snprintf(text, sizeof text, "the UI thread went %.1f ms without turning its event loop (limit %.0f ms) in %s",
                      report_.maxUiGapMs, options_.uiBusyLimitMs, report_.maxUiGapWhere.c_str());
        Fail(text);
    }
    return report_;
}

void LSoakRunner::Step(const char* name, ms limit, const std::function<void()>& body)
{
    step_ = name;
    stepStart_ = Clock::now();
    stepDeadline_ = stepStart_ + Scaled(limit);
    stepGivenUp_ = false;
    searches_ = 0;
    awaiting_ = false;
    const std::string where = "session " + std::to_string(session_) + " " + name;
    probe_.SetWhere(where);
    watchdog_->BeginStep(where, Scaled(limit) + Scaled(std::chrono::seconds(60)));
    Note("begins");
    try {
        body();
    } catch (const std::exception& e) {
        Fail(std::string("exception: ") + e.what());
    }
    awaiting_ = false;
    stepDeadline_ = Clock::time_point::max();
    watchdog_->EndStep();
    Note("ends");
}

void LSoakRunner::RunSession(int index)
{
    session_ = index;
    sessionStart_ = Clock::now();
    const std::uint64_t seed = options_.seed;
    std::seed_seq scriptSeed{std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(index), 1u};
    std::seed_seq faultSeed{std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(index), 2u};
    script_.seed(scriptSeed);
    std::mt19937_64 faultSeeder(faultSeed);

    serial_ = !ptyPath_.empty() && Uniform(script_, 1, 100) <= options_.serialPercent;
    ++(serial_ ? report_.serialSessions : report_.tcpSessions);
    // The connect dialog's search finds the processor the way the session
    // uses: the network at 127.0.0.1 or the pseudo-terminal as the one
    // serial port.
    if (serial_) {
        w_.deviceIp = 0;
        qputenv("QK715_SERIAL_PORTS", QByteArray::fromStdString(ptyPath_));
    } else {
        w_.deviceIp = 0x0100007Fu;
        w_.devicePort = tcpPort_;
        qputenv("QK715_SERIAL_PORTS", QByteArray());
    }
    server_.Processor().ClearReceived();
    faults_.Begin(faultSeeder(), serial_, options_.faultOneIn);
    faults_.SetEnabled(true);
    wantOnline_ = true;
    // The lock's choices have a stream of their own: the other steps' script
    // is the same whether the session locks or not.
    std::seed_seq lockSeed{std::uint32_t(seed), std::uint32_t(seed >> 32), std::uint32_t(index), 3u};
    std::mt19937_64 lockScript(lockSeed);
    const bool locks = Uniform(lockScript, 1, 100) <= options_.lockPercent;
    const int lockAfterEdits = Uniform(lockScript, 1, 3); // after the first, second or third edits
    lockTyped_.clear();
    for (int i = 0; i < kLockPasswordLength; ++i)
        lockTyped_ += kPasswordCharacters[Uniform(lockScript, 0, int(sizeof kPasswordCharacters) - 2)];
    lockExpected_ = Upper(lockTyped_);
    lockLosePoll_ = Uniform(lockScript, 1, 2) == 1;
    lockWhenQuiet_ = Uniform(lockScript, 1, 4) != 1;
    if (!locks) {
        lockTyped_.clear();
        lockExpected_.clear();
    }
    lock_ = {};
    unlock_ = {};

    const ms stepLimit{90000};
    const ms transferLimit{240000};
    struct Plan {
        const char* name;
        ms limit;
        std::function<void()> body;
    };
    std::vector<Plan> underFaults = {
        {"connect", stepLimit, [this] { EnsureOnline(); }},
        {"edits", stepLimit, [this] { Edits(Uniform(script_, 40, 120)); }},
        {"store", stepLimit, [this] { StorePreset(); }},
        {"recall", stepLimit, [this] { RecallPreset(); }},
        {"edits", stepLimit, [this] { Edits(Uniform(script_, 40, 120)); }},
        {"upload", transferLimit, [this] { Upload(); }},
        {"download", transferLimit, [this] { Download(); }},
        {"reconnect", stepLimit, [this] { EnsureOnline(); }},
        {"edits", stepLimit, [this] { Edits(Uniform(script_, 40, 120)); }},
    };
    if (locks) {
        step_ = "start";
        stepStart_ = sessionStart_;
        int edits = 0;
        for (auto at = underFaults.begin(); at != underFaults.end(); ++at) {
            if (std::string(at->name) != "edits" || ++edits != lockAfterEdits)
                continue;
            underFaults.insert(at + 1, {{"lock", stepLimit, [this] { LockThroughDialog(); }},
                                        {"unlock", stepLimit, [this] { UnlockAtConnect(); }}});
            break;
        }
        Note("this session locks the processor after edits " + std::to_string(lockAfterEdits) +
             (lockWhenQuiet_ ? " once they have gone out" : " while they go out") +
             (lockLosePoll_ ? ", a level-poll reply lost just before OK" : ""));
    }
    for (const Plan& plan : underFaults) {
        Step(plan.name, plan.limit, plan.body);
        if (stepGivenUp_)
            break; // straight to the end without faults
    }
    // The faults stop; the editor must agree with the processor again.
    faults_.StopAll();
    Step("settle", stepLimit, [this] { Settle(); });
    Step("resync", stepLimit, [this] { Resync(); });
    Step("disconnect", ms(30000), [this] { GoOffline(); });
    LeaveProcessorUnlocked();
}

// ---- Steps ------------------------------------------------------------------------------

bool LSoakRunner::EnsureOnline()
{
    wantOnline_ = true;
    staleOnlineSince_.reset();
    return WaitFor(
        [this] {
            if (w_.connected && synced_)
                return true;
            // Offline with no search running: the online key starts one
            // (the connect dialog shows modally until it ends).
            auto offlineAndIdle = [this] {
                return !w_.connected && !HasTransport() && !(fmNetwork && fmNetwork->isVisible());
            };
            if (offlineAndIdle() && !w_.online && w_.rzbMenuLink->isEnabled()) {
                Note("online key");
                w_.rzbMenuLink->click();
                return w_.connected && synced_;
            }
            const bool idle = offlineAndIdle();
            // Marked online with no link and no search: the online key would
            // only send a disconnect to no transport and stay disabled. A
            // person is stuck there; the soak notes it and searches through
            // the connect dialog itself.
            if (idle && w_.online) {
                if (!staleOnlineSince_)
                    staleOnlineSince_ = Clock::now();
                else if (Clock::now() - *staleOnlineSince_ > std::chrono::seconds(3)) {
                    staleOnlineSince_.reset();
                    Fail("the editor stays marked online with no link, no search and a disconnecting online key (" +
                         JobState() + ", online key " + (w_.rzbMenuLink->isEnabled() ? "enabled" : "disabled") + ")");
                    fmNetwork->SearchAndShow();
                }
            } else {
                staleOnlineSince_.reset();
            }
            return w_.connected && synced_;
        },
        ms(600000), "the link to be synchronised");
}

void LSoakRunner::Edits(int count)
{
    if (!EnsureOnline())
        return;
    // Verbose runs note every edit and the model bytes it changed (and any
    // the editor changed between two edits): with the processor's log a
    // failure then shows which edit set a byte the processor never got.
    LImageBytes seen = ImageToBytes(w_.unitControl->Image());
    auto changes = [&] {
        const LImageBytes now = ImageToBytes(w_.unitControl->Image());
        std::string list;
        int n = 0;
        for (std::size_t at = 0; at < now.size(); ++at) {
            if (now[at] == seen[at])
                continue;
            if (++n <= 6)
                list += (list.empty() ? "" : ", ") + std::to_string(at) + " " + Hex(seen[at]) + "->" + Hex(now[at]);
        }
        seen = now;
        return n == 0 ? std::string("nothing") : list + (n > 6 ? " and " + std::to_string(n - 6) + " more" : "");
    };
    for (int i = 0; i < count && w_.connected && !stepGivenUp_; ++i) {
        const Clock::time_point before = Clock::now();
        if (options_.verbose) {
            const std::string between = changes();
            if (between != "nothing")
                Note("between edits the model changed at " + between);
        }
        OneEdit();
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        if (options_.verbose)
            Note("edit " + lastEdit_ + ": model changed at " + changes());
        if (took > 30)
            Note("an edit took " + std::to_string(int(took)) + " ms: " + lastEdit_);
        // Fast, as a hand on a control surface: a few milliseconds apart.
        const auto until = Clock::now() + ms(Uniform(script_, 0, 3));
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        } while (Clock::now() < until);
    }
}

void LSoakRunner::OneEdit()
{
    LUnitControl& model = *w_.unitControl;
    const int c = Uniform(script_, 0, 11);
    const bool input = c < 4;
    auto find = [this](const QString& name) -> QWidget* {
        QWidget* control = LFindControl<QWidget>(&w_, name);
        if (!control)
            Fail("no control " + name.toStdString());
        return control;
    };
    // Weights: faders and PEQ bands most, the rare link and name edits least;
    // then the EQ windows' own edits (typed, crossover, drag, reset), then
    // those of the gate and compressor windows (typed, stepped).
    // and last those of the outputs' delay window (typed, dragged).
    static constexpr int kWeights[] = {25, 6, 8, 8, 6, 25, 4, 4, 5, 5, 6, 2, 2, 6, 4, 3, 1, 5, 3, 4, 2};
    static constexpr int kWeightSum = std::accumulate(std::begin(kWeights), std::end(kWeights), 0);
    int pick = Uniform(script_, 1, kWeightSum);
    int kind = 0;
    while (pick > kWeights[kind]) {
        pick -= kWeights[kind];
        ++kind;
    }
    lastEdit_ = "kind " + std::to_string(kind) + " channel " + std::to_string(c);
    switch (kind) {
    case 0: { // a fader step by keyboard
        static constexpr Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up};
        if (QWidget* fader = find(QStringLiteral("isGain") + Suffix(c)))
            QTest::keyClick(fader, keys[Uniform(script_, 0, 4)]);
        break;
    }
    case 1: { // a typed gain
        if (auto* edit = qobject_cast<LEdit*>(find(QStringLiteral("edGain") + Suffix(c)))) {
            edit->setText(QString::number(Uniform(script_, -400, 120) / 10.0, 'f', 1));
            QTest::keyClick(edit, Qt::Key_Return);
        }
        break;
    }
    case 2:
        if (auto* key = qobject_cast<LBitmapButton*>(find(QStringLiteral("rzbMute") + Suffix(c))))
            key->click();
        break;
    case 3:
        if (auto* key = qobject_cast<LBitmapButton*>(find(QStringLiteral("rzbPhase") + Suffix(c))))
            key->click();
        break;
    case 4: { // a routing key
        const QString name = QStringLiteral("rzbMatrixSelIn") + QChar(u'A' + Uniform(script_, 0, 3)) +
                             QStringLiteral("Out%1").arg(Uniform(script_, 1, 8));
        if (auto* key = qobject_cast<LBitmapButton*>(find(name)))
            key->click();
        break;
    }
    case 5: {
        LPeqBand band;
        band.gainCode = std::uint16_t(Uniform(script_, 0, 240));
        band.freqIndex = std::uint16_t(Uniform(script_, 0, 300));
        band.qIndex = std::uint8_t(Uniform(script_, 0, 100));
        band.type = std::uint8_t(Uniform(script_, 0, 6));
        model.SetPeqBand(c, Uniform(script_, 0, input ? 4 : 6), band, std::uint8_t(Uniform(script_, 0, 3) == 0));
        eqWindowsBehind_ = 0xFFF; // the EQ windows of the group no longer show it
        break;
    }
    case 6:
    case 7: {
        LCrossoverParams xo = model.GetCrossoverParams(c);
        if (kind == 6) {
            xo.highPassFreq = std::uint16_t(Uniform(script_, 0, 300));
            xo.highPassType = std::uint8_t(Uniform(script_, 0, 20));
            model.SetHighPass(c, xo);
        } else {
            xo.lowPassFreq = std::uint16_t(Uniform(script_, 0, 300));
            xo.lowPassType = std::uint8_t(Uniform(script_, 0, 20));
            model.SetLowPass(c, xo);
        }
        eqWindowsBehind_ = 0xFFF;
        break;
    }
    case 8: {
        LGateParams gate;
        gate.attack = std::uint16_t(Uniform(script_, 0, 998));
        gate.release = std::uint16_t(Uniform(script_, 9, 2999));
        gate.hold = std::uint16_t(Uniform(script_, 9, 998));
        gate.threshold = std::uint16_t(Uniform(script_, 0, 180));
        model.SetGateParams(c % 4, gate);
        dynamicsWindowsBehind_ = 0xFFF; // the gate windows of the group no longer show it
        break;
    }
    case 9: {
        LCompParams comp;
        comp.ratio = std::uint8_t(Uniform(script_, 0, 15));
        comp.knee = std::uint8_t(Uniform(script_, 0, 12));
        comp.attack = std::uint16_t(Uniform(script_, 0, 998));
        comp.release = std::uint16_t(Uniform(script_, 9, 2999));
        comp.threshold = std::uint16_t(Uniform(script_, 0, 220));
        model.SetCompParams(4 + c % 8, comp);
        dynamicsWindowsBehind_ = 0xFFF;
        break;
    }
    case 10:
        model.SetDelay(c, std::uint16_t(Uniform(script_, 0, input ? 65280 : 32640)));
        break;
    case 11: { // a link mask: the channel leads some of its side
        const int side = input ? 4 : 8;
        model.SetLinkMask(c, std::uint16_t(Uniform(script_, 0, (1 << side) - 1)));
        break;
    }
    case 12: {
        LUnitControl::ChannelName name{};
        const int length = Uniform(script_, 1, 8);
        for (int i = 0; i < length; ++i)
            name[std::size_t(i)] = char(Uniform(script_, 'A', 'Z'));
        w_.SetChannelName(c, name);
        break;
    }
    case 13:
        EqBandTyped(c);
        break;
    case 14:
        EqCrossoverTyped(c);
        break;
    case 15:
        EqDrag(c);
        break;
    case 16: // the EQ reset dialog's OK
        if (OpenEqWindow(c)) {
            w_.ResetEq(c);
            ++report_.eqResets;
        }
        break;
    case 17:
        DynamicsTyped(c);
        break;
    case 18:
        DynamicsStep(c);
        break;
    case 19:
        DelayTyped(kInputCount + c % 8);
        break;
    case 20:
        DelayDrag(kInputCount + c % 8);
        break;
    default:
        break;
    }
}

// ---- Edits through the EQ windows ------------------------------------------------

LEqWindow* LSoakRunner::OpenEqWindow(int channel)
{
    LEqWindow* eq = PeqWindowOf(channel);
    if (!eq) {
        Fail("no EQ window for channel " + std::to_string(channel));
        return nullptr;
    }
    // One EQ window open at a time, as the block diagram's labels open them.
    if (openEq_ && openEq_ != eq)
        openEq_->hide();
    openEq_ = eq;
    if (!eq->isVisible())
        eq->Show();
    // The script's own edits through the model pass the windows by: the
    // window shows the model first, as it would have after a user's edit.
    const unsigned bit = 1u << channel;
    if (eqWindowsBehind_ & bit) {
        eqWindowsBehind_ &= ~bit;
        eq->RefreshFromModel(*w_.unitControl);
    }
    return eq;
}

void LSoakRunner::EqBandTyped(int channel)
{
    LEqWindow* eq = OpenEqWindow(channel);
    if (!eq)
        return;
    const int band = Uniform(script_, 0, eq->Kind().bands - 1);
    eq->cbPeqBand->SetItemIndex(band); // picked in the band list
    eq->cbPeqBand->OnChange(eq->cbPeqBand);
    LEdit* edit = nullptr;
    std::string text;
    switch (Uniform(script_, 0, 3)) {
    case 0:
        edit = eq->edPeqFrequency;
        text = Uniform(script_, 0, 1) ? eq_text::FrequencyIndexText(Uniform(script_, 0, 300))
                                      : std::to_string(Uniform(script_, 15, 25000)) + "Hz";
        break;
    case 1:
        edit = eq->edPeqGain;
        text = eq_text::GainText(Uniform(script_, -130, 130) / 10.0);
        break;
    case 2:
        edit = eq->edPeqQ;
        text = eq_text::QIndexText(Uniform(script_, 0, 100));
        break;
    default: // a type picked in the type list (its Q rule)
        eq->cbPeqType->SetItemIndex(Uniform(script_, 0, 6));
        eq->cbPeqType->OnChange(eq->cbPeqType);
        lastEdit_ += " EQ band " + std::to_string(band + 1) + " type";
        ++report_.eqTyped;
        return;
    }
    ++report_.eqTyped;
    lastEdit_ += " EQ band " + std::to_string(band + 1) + " typed " + text;
    edit->setText(QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

void LSoakRunner::EqCrossoverTyped(int channel)
{
    LEqWindow* eq = OpenEqWindow(channel);
    if (!eq)
        return;
    const bool high = Uniform(script_, 0, 1) == 0;
    if (Uniform(script_, 0, 2) == 0) {
        LComboBox* type = high ? eq->cbLowType : eq->cbUpType;
        type->SetItemIndex(Uniform(script_, 0, 20));
        type->OnChange(type);
        lastEdit_ += high ? " high-pass type" : " low-pass type";
        ++report_.eqCrossover;
        return;
    }
    ++report_.eqCrossover;
    LEdit* edit = high ? eq->edLowFrequency : eq->edUpFrequency;
    const std::string text = eq_text::FrequencyIndexText(Uniform(script_, 0, 300));
    lastEdit_ += (high ? " high-pass typed " : " low-pass typed ") + text;
    edit->setText(QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

void LSoakRunner::EqDrag(int channel)
{
    LEqWindow* eq = OpenEqWindow(channel);
    if (!eq)
        return;
    LMyFFTDrawPhase* graph = eq->fftDraw;
    auto mouse = [graph](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(graph->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(graph, &event);
    };
    // A press on a band's marker; the window takes a point a few pixels
    // around where the graph draws it, so the nearest press that takes one
    // (the band, a band over it or a crossover point) starts the drag.
    const int band = Uniform(script_, 0, eq->Kind().bands - 1);
    const QPoint marker = graph->GetBlockPos(band) + QPoint(graph->PlotLeft(), graph->PlotTop());
    bool taken = false;
    for (int r = 0; r <= 20 && !taken; ++r) {
        for (int dy = -r; dy <= r && !taken; ++dy) {
            for (int dx = -r; dx <= r && !taken; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r)
                    continue;
                mouse(QEvent::MouseButtonPress, marker + QPoint(dx, dy), Qt::LeftButton, Qt::LeftButton);
                taken = eq->dragPoint != -1;
                if (!taken)
                    mouse(QEvent::MouseButtonRelease, marker + QPoint(dx, dy), Qt::LeftButton, Qt::NoButton);
            }
        }
    }
    if (!taken) {
        Fail("no press within 20 pixels of band " + std::to_string(band + 1) + "'s marker on the graph of channel " +
             std::to_string(channel) + " takes a point");
        return;
    }
    lastEdit_ += " EQ drag of point " + std::to_string(eq->dragPoint);
    ++report_.eqDrags;
    const bool loseLink = Uniform(script_, 0, 7) == 0;
    const int moves = Uniform(script_, 3, 12);
    const int w = graph->GetPlotWidth();
    const int h = graph->GetPlotHeight();
    for (int i = 0; i < moves; ++i) {
        const QPoint at(graph->PlotLeft() + Uniform(script_, 0, std::max(0, w - 1)),
                        graph->PlotTop() + Uniform(script_, 0, std::max(0, h - 1)));
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        ++report_.eqDragMoves;
        // A hand moves a few pixels per millisecond: the curve timer runs now and then.
        const auto until = Clock::now() + ms(Uniform(script_, 0, 2));
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        } while (Clock::now() < until);
    }
    if (loseLink) {
        DragLosesLink(
            "EQ graph of channel " + std::to_string(channel), [eq] { return eq->dragPoint != -1; },
            [&] {
                const QPoint at(graph->PlotLeft() + Uniform(script_, 0, std::max(0, w - 1)),
                                graph->PlotTop() + Uniform(script_, 0, std::max(0, h - 1)));
                mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
            },
            [&] {
                // Left of the plot, where no point lies.
                mouse(QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton, Qt::LeftButton);
                mouse(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
            });
    } else {
        mouse(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
    }
    if (eq->dragPoint != -1)
        Fail("the EQ graph still drags point " + std::to_string(eq->dragPoint) + " after the button was released");
}

namespace {

// Counts the commands the model hands to the main window.
class LCountingHost : public LUnitHost {
public:
    explicit LCountingHost(LUnitHost& inner) : inner_(inner) {}
    bool IsRefreshing() const override { return inner_.IsRefreshing(); }
    std::uint8_t GetDeviceId() const override { return inner_.GetDeviceId(); }
    void SendCommand(const LCmd& cmd, bool noCoalesce, int mode) override
    {
        ++sent;
        inner_.SendCommand(cmd, noCoalesce, mode);
    }
    void ShowPresetName(int preset, const std::string& name) override { inner_.ShowPresetName(preset, name); }
    int sent = 0;

private:
    LUnitHost& inner_;
};

} // namespace

void LSoakRunner::DragLosesLink(const std::string& what, const std::function<bool()>& dragging,
                                const std::function<void()>& strayMove, const std::function<void()>& click)
{
    if (!w_.connected || !HasTransport()) {
        // A fault or a search has taken the link already: an ordinary release.
        click();
        return;
    }
    ++report_.dragsLinkLost;
    Note("the link goes away while the " + what + " is dragged");
    const std::uint64_t ends = linkEnds_;
    expectLinkEnd_ = true; // the script's own
    if (serial_)
        faults_.CutLink(); // the cable is pulled: missing replies end the link
    else
        server_.DisconnectTcpClients(); // the processor closes the connection
    if (!WaitFor([&] { return linkEnds_ != ends; }, ms(30000), "the link lost mid-drag to end")) {
        expectLinkEnd_ = false;
        click(); // the drag is not what this step checks
        return;
    }
    // The lost-link window opened; the release never reached the control.
    const bool held = dragging();
    if (!EnsureOnline())
        return;
    LCountingHost counter(static_cast<LUnitHost&>(w_));
    w_.unitControl->SetHost(&counter);
    const int moves = Uniform(script_, 2, 8);
    for (int i = 0; i < moves; ++i) {
        strayMove();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    w_.unitControl->SetHost(&w_);
    report_.strayMoveCommands += counter.sent;
    // The drag ends when the link goes offline, and a move without the
    // button edits nothing.
    if (held) {
        ++report_.dragsOutlivingLink;
        Fail("the " + what + " still dragged after the link had gone (" + lastEdit_ + ")");
    }
    if (counter.sent != 0)
        Fail(std::to_string(moves) + " moves without the button over the " + what + " sent " +
             std::to_string(counter.sent) + " commands after the link was lost mid-drag (" + lastEdit_ + ")");
    if (dragging()) {
        Fail("a move without the button left the " + what + " dragging (" + lastEdit_ + ")");
        click();
    }
}

// ---- Edits through the gate and compressor windows -----------------------------------

namespace {

using DynField = LDynamicsParam::Field;

// The model's values of a dynamics window's parameters, as slider positions.
std::vector<int> DynamicsModel(const LDynamicsWindow& w, const LUnitControl& m)
{
    if (w.channel < kInputCount) {
        const LGateParams g = m.GetGateParams(w.channel);
        return {int(g.threshold) - 180, int(g.attack), int(g.release), int(g.hold)};
    }
    const LCompParams c = m.GetCompParams(w.channel);
    return {int(c.threshold) - 180, int(c.ratio), int(c.knee), int(c.attack), int(c.release)};
}

// What a field shows after an entry or a step: its slider's value.
QString DynamicsText(const LDynamicsWindow& w, int param, int position)
{
    switch (w.Kind().params[std::size_t(param)].field) {
    case DynField::Threshold:
        return dyn_entry::ThresholdText(position);
    case DynField::Ratio:
        return dyn_entry::RatioText(position);
    case DynField::Time:
        return QString::number(position + 1);
    case DynField::Knee:
        break;
    }
    return QString::number(position);
}

} // namespace

LDynamicsWindow* LSoakRunner::OpenDynamicsWindow(int channel)
{
    LDynamicsWindow* w = channel < kInputCount ? static_cast<LDynamicsWindow*>(GateWindowOf(channel))
                                               : static_cast<LDynamicsWindow*>(CompWindowOf(channel));
    if (!w) {
        Fail("no gate or compressor window for channel " + std::to_string(channel));
        return nullptr;
    }
    // One open at a time, as the block diagram's labels open them.
    if (openDynamics_ && openDynamics_ != w)
        openDynamics_->hide();
    openDynamics_ = w;
    if (!w->isVisible())
        w->Show();
    // The script's edits through the model pass the windows by, and an edit
    // of a linked window marks this one: it shows the model first, as its
    // activation would.
    const unsigned bit = 1u << channel;
    if ((dynamicsWindowsBehind_ & bit) || w->needsRefresh) {
        dynamicsWindowsBehind_ &= ~bit;
        w->needsRefresh = 0;
        w->RefreshFromModel(*w_.unitControl);
    }
    return w;
}

void LSoakRunner::CheckDynamicsWindow(LDynamicsWindow& w, int param)
{
    const std::vector<int> model = DynamicsModel(w, *w_.unitControl);
    for (int p = 0; p < int(model.size()); ++p) {
        if (w.Slider(p)->Position() != model[std::size_t(p)])
            Fail(w.objectName().toStdString() + ": slider " + std::to_string(p) + " at " +
                 std::to_string(w.Slider(p)->Position()) + ", the model holds " + std::to_string(model[std::size_t(p)]) +
                 " (" + lastEdit_ + ")");
    }
    const QString shown = DynamicsText(w, param, w.Slider(param)->Position());
    if (w.Edit(param)->text() != shown)
        Fail(w.objectName().toStdString() + ": field " + std::to_string(param) + " reads '" +
             w.Edit(param)->text().toStdString() + "', its slider '" + shown.toStdString() + "' (" + lastEdit_ + ")");
}

void LSoakRunner::DynamicsTyped(int channel)
{
    LDynamicsWindow* w = OpenDynamicsWindow(channel);
    if (!w)
        return;
    const int param = Uniform(script_, 0, int(w->Kind().params.size()) - 1);
    const LDynamicsParam& p = w->Kind().params[std::size_t(param)];
    QString text;
    bool refused = false;
    if (Uniform(script_, 0, 5) == 0) {
        // Fails every field's character check (none makes the conversion fail).
        static const char* const kRefused[] = {"abc", "", "--5", "12 ms", "4:1", "Limit", "1.2.3x"};
        text = QString::fromLatin1(kRefused[Uniform(script_, 0, 6)]);
        refused = true;
    } else {
        switch (p.field) {
        case DynField::Threshold: {
            const int position = Uniform(script_, p.min, p.max);
            switch (Uniform(script_, 0, 2)) {
            case 0:
                text = dyn_entry::ThresholdText(position);
                break;
            case 1: // a decimal that the entry cuts toward zero onto the step
                text = QString::number(position * 0.5 + (position < 0 ? -0.2 : 0.2), 'f', 1);
                break;
            default: // beyond the range: limited
                text = QString::number(Uniform(script_, -120, 40));
                break;
            }
            break;
        }
        case DynField::Ratio: {
            const int index = Uniform(script_, 0, 14);
            text = Uniform(script_, 0, 1) ? dyn_entry::RatioText(index)
                                          : QStringLiteral("1:") + dyn_entry::RatioText(index);
            break;
        }
        case DynField::Knee:
            text = QString::number(Uniform(script_, 0, 14)) + (Uniform(script_, 0, 1) ? QStringLiteral("ms") : QString());
            break;
        case DynField::Time:
            text = QString::number(Uniform(script_, 0, p.max + 40)) +
                   (Uniform(script_, 0, 2) == 0 ? QStringLiteral("ms") : QString());
            break;
        }
    }
    lastEdit_ += " " + w->objectName().toStdString() + " field " + std::to_string(param) + " typed '" +
                 text.toStdString() + "'";
    ++report_.dynTyped;
    const std::vector<int> before = DynamicsModel(*w, *w_.unitControl);
    LEdit* edit = w->Edit(param);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return, Uniform(script_, 0, 3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
    if (refused) {
        ++report_.dynRefused;
        if (DynamicsModel(*w, *w_.unitControl) != before)
            Fail(w->objectName().toStdString() + ": a refused text changed the model (" + lastEdit_ + ")");
    }
    CheckDynamicsWindow(*w, param);
}

void LSoakRunner::DynamicsStep(int channel)
{
    LDynamicsWindow* w = OpenDynamicsWindow(channel);
    if (!w)
        return;
    const int param = Uniform(script_, 0, int(w->Kind().params.size()) - 1);
    ++report_.dynSteps;
    if (LUpDown* upDown = w->UpDown(param)) {
        const bool down = Uniform(script_, 0, 1) == 0;
        lastEdit_ += " " + w->objectName().toStdString() + " up-down " + std::to_string(param) + (down ? " down" : " up");
        QTest::mouseClick(upDown, Qt::LeftButton, Qt::NoModifier,
                          QPoint(upDown->width() / 2, down ? upDown->height() * 3 / 4 : upDown->height() / 4));
    } else {
        static constexpr Qt::Key kKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        const Qt::Key key = kKeys[Uniform(script_, 0, 3)];
        lastEdit_ += " " + w->objectName().toStdString() + " threshold key " + std::to_string(int(key));
        QTest::keyClick(w->Slider(param), key);
    }
    CheckDynamicsWindow(*w, param);
}

// ---- Edits through the outputs' delay window -----------------------------------------

bool LSoakRunner::OpenDelayWindow()
{
    if (!fmOutDelay) {
        Fail("no outputs' delay window");
        return false;
    }
    if (!fmOutDelay->isVisible())
        fmOutDelay->Show();
    fmOutDelay->RefreshFromModel(*w_.unitControl);
    return true;
}

void LSoakRunner::CheckDelayWindow(int channel)
{
    const LUnitControl& model = *w_.unitControl;
    LDelayWindow& w = *fmOutDelay;
    const int rate = w.Kind().samplesPerMs;
    const std::uint16_t group = model.GetLinkGroupMask(channel);
    for (int row = 0; row < w.Kind().rows; ++row) {
        if (row != channel - kInputCount && !(group & (1u << row)))
            continue;
        const int word = std::min<int>(model.GetDelay(kInputCount + row), w.Kind().maxDelay);
        const LDelayWindow::Row& r = w.RowAt(row);
        const std::string name = "output " + std::to_string(row + 1) + " of the delay window";
        if (r.slider->Position() != word)
            Fail(name + ": slider at " + std::to_string(r.slider->Position()) + ", the model holds " +
                 std::to_string(word) + " (" + lastEdit_ + ")");
        const int n = r.slider->Position();
        if (r.ms->text() != LDelayWindow::MsText(n, rate) || r.m->text() != LDelayWindow::MText(n, rate) ||
            r.ft->text() != LDelayWindow::FtText(n, rate) || r.time->text() != r.ms->text() + QStringLiteral("ms"))
            Fail(name + ": texts '" + r.ms->text().toStdString() + "', '" + r.m->text().toStdString() + "', '" +
                 r.ft->text().toStdString() + "', '" + r.time->text().toStdString() + "' for " + std::to_string(n) +
                 " samples (" + lastEdit_ + ")");
    }
    if (w.busy || w.dragging)
        Fail("the delay window stays busy or dragging (" + lastEdit_ + ")");
}

void LSoakRunner::DelayTyped(int channel)
{
    if (!OpenDelayWindow())
        return;
    LDelayWindow& w = *fmOutDelay;
    const int row = channel - kInputCount;
    const int unit = Uniform(script_, 0, 2);
    QString text;
    bool refused = false;
    if (Uniform(script_, 0, 5) == 0) {
        // Fails the fields' character check (none makes the conversion fail).
        static const char* const kRefused[] = {"abc", "", "--5", "5.5.5", "10ms", ".", "-", "1 2"};
        text = QString::fromLatin1(kRefused[Uniform(script_, 0, 7)]);
        refused = true;
    } else {
        static const int kLimits[] = {700, 240, 800}; // a little beyond each unit's end
        text = QString::number(Uniform(script_, -20000, kLimits[unit] * 1000) / 1000.0, 'f', Uniform(script_, 0, 3));
        if (Uniform(script_, 0, 7) == 0)
            text += QStringLiteral("dB");
    }
    LEdit* edit = unit == 0 ? w.RowAt(row).ms : unit == 1 ? w.RowAt(row).m : w.RowAt(row).ft;
    static const char* const kUnits[] = {"ms", "m", "ft"};
    lastEdit_ += std::string(" delay window output ") + std::to_string(row + 1) + " typed '" + text.toStdString() +
                 "' " + kUnits[unit];
    ++report_.delayTyped;
    const int before = w_.unitControl->GetDelay(channel);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return, Uniform(script_, 0, 3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
    if (refused) {
        ++report_.delayRefused;
        if (w_.unitControl->GetDelay(channel) != before)
            Fail("a refused delay text changed the model (" + lastEdit_ + ")");
    }
    CheckDelayWindow(channel);
}

void LSoakRunner::DelayDrag(int channel)
{
    if (!OpenDelayWindow())
        return;
    LDelayWindow& w = *fmOutDelay;
    const int row = channel - kInputCount;
    const LDelayWindow::Row& r = w.RowAt(row);
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(r.line->mapToGlobal(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(r.line, &event);
    };
    const int y = r.line->height() / 2;
    mouse(QEvent::MouseButtonPress, QPoint(r.icon->x() - 25 + Uniform(script_, -10, 10), y + Uniform(script_, -10, 10)),
          Qt::LeftButton, Qt::LeftButton);
    if (!w.dragging) {
        Fail("a press on output " + std::to_string(row + 1) + "'s delay-line icon takes no hold");
        return;
    }
    lastEdit_ += " delay-line drag of output " + std::to_string(row + 1);
    ++report_.delayDrags;
    const bool loseLink = Uniform(script_, 0, 7) == 0;
    const int moves = Uniform(script_, 2, 10);
    for (int i = 0; i < moves; ++i) {
        mouse(QEvent::MouseMove, QPoint(Uniform(script_, -20, r.line->width() + 20), y), Qt::NoButton, Qt::LeftButton);
        ++report_.delayDragMoves;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    if (loseLink) {
        DragLosesLink(
            "delay line of output " + std::to_string(row + 1), [&w] { return w.dragging != 0; },
            [&] {
                mouse(QEvent::MouseMove, QPoint(Uniform(script_, -20, r.line->width() + 20), y), Qt::NoButton,
                      Qt::NoButton);
            },
            [&] {
                // At the line's start, far from the icon.
                mouse(QEvent::MouseButtonPress, QPoint(0, y), Qt::LeftButton, Qt::LeftButton);
                mouse(QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
            });
    } else {
        mouse(QEvent::MouseButtonRelease, QPoint(0, y), Qt::LeftButton, Qt::NoButton);
    }
    CheckDelayWindow(channel);
}

void LSoakRunner::StorePreset()
{
    if (!EnsureOnline())
        return;
    std::array<std::uint8_t, kPresetNameSize> name{};
    for (auto& ch : name)
        ch = std::uint8_t(Uniform(script_, ' ', 'z'));
    const int listIndex = Uniform(script_, 0, 2); // U01..U03: the uploads stay short
    const std::uint64_t ends = linkEnds_;
    awaiting_ = true;
    w_.StorePreset(listIndex, name); // modal while the progress shows
    // (A lost link may have been found again inside that modal show.)
    WaitFor(
        [&] {
            return linkEnds_ != ends || (w_.jobStep == JOB_IDLE && !fmProcess->FlowRunning());
        },
        ms(600000), "the store to end");
}

void LSoakRunner::RecallPreset()
{
    if (!EnsureOnline())
        return;
    std::vector<int> stored{0}; // F00 is always there
    for (int p = 1; p <= kPresetCount; ++p)
        if (w_.unitControl->IsPresetValid(p - 1))
            stored.push_back(p);
    const int preset = stored[std::size_t(Uniform(script_, 0, int(stored.size()) - 1))];
    const std::uint64_t before = refreshes_;
    const std::uint64_t ends = linkEnds_;
    awaiting_ = true;
    w_.RecallPreset(preset); // modal while the progress shows
    WaitFor(
        [&] {
            return linkEnds_ != ends ||
                   (refreshes_ > before && w_.jobStep == JOB_IDLE && !fmProcess->FlowRunning());
        },
        ms(600000), "the recall to end");
}

void LSoakRunner::Upload()
{
    if (!EnsureOnline())
        return;
    const int lossesBefore = report_.linkLosses;
    const std::uint64_t ends = linkEnds_;
    uploadFinished_ = false;
    awaiting_ = true;
    if (!w_.StartUpload()) { // modal while the progress shows
        Note("no stored preset: nothing to upload");
        return;
    }
    WaitFor([&] { return uploadFinished_ || linkEnds_ != ends; }, ms(600000), "the upload to end");
    awaiting_ = false;
    if (!uploadFinished_)
        return; // the link ended, or a stall was ended by a resynchronisation
    const QString path = files_->filePath(QStringLiteral("session-%1").arg(session_));
    if (!w_.SaveDeviceFileAs(path)) {
        Fail("the device settings file could not be written");
        return;
    }
    deviceFile_ = path + QStringLiteral(".unt");
    deviceFilePresets_.clear();
    for (int p = 1; p <= kPresetCount; ++p) {
        if (!w_.unitControl->IsPresetValid(p - 1))
            continue;
        const auto& slot = w_.unitControl->GetPresetSlot(p);
        deviceFilePresets_.emplace_back(p, std::vector<std::uint8_t>(slot.begin() + 1, slot.begin() + 1 + kImageSize));
    }
    deviceFileSystemBlock_.assign(w_.unitControl->SystemBlock().begin(), w_.unitControl->SystemBlock().end());
    if (report_.linkLosses != lossesBefore || stallCut_)
        return;
    // What was read is what the processor holds, byte for byte.
    ++report_.uploadsChecked;
    ComparePresets("uploaded preset %1 differs from the processor's");
    const sim::LSimSystemBlock block = server_.Processor().SystemBlock();
    if (!std::equal(block.begin(), block.end(), deviceFileSystemBlock_.begin()))
        Fail("the uploaded system block differs from the processor's");
}

void LSoakRunner::ComparePresets(const std::string& what)
{
    for (const auto& [p, image] : deviceFilePresets_) {
        const sim::LSimImage theirs = server_.Processor().Preset(p);
        const auto diff = std::mismatch(image.begin(), image.end(), theirs.begin());
        if (diff.first != image.end()) {
            const std::size_t at = std::size_t(diff.first - image.begin());
            std::string message = what;
            message.replace(message.find("%1"), 2, std::to_string(p));
            Fail(message + " at " + DescribeOffset(at) + ": file " + Hex(*diff.first) + ", processor " +
                 Hex(*diff.second));
        }
    }
}

void LSoakRunner::Download()
{
    if (deviceFile_.isEmpty()) {
        Note("no device settings file yet: nothing to download");
        return;
    }
    if (!EnsureOnline())
        return;
    const int lossesBefore = report_.linkLosses;
    const std::uint64_t ends = linkEnds_;
    const int resets = server_.Processor().ResetCount();
    expectLinkEnd_ = true; // the processor restarts: the editor ends the link
    awaiting_ = true;
    if (!w_.DownloadDevice(deviceFile_)) {
        Fail("the device settings file was refused");
        expectLinkEnd_ = false;
        return;
    }
    const bool done = WaitFor(
        [&] {
            return (server_.Processor().ResetCount() > resets && !HasTransport()) || linkEnds_ != ends;
        },
        ms(600000), "the download to end");
    awaiting_ = false;
    if (server_.Processor().ResetCount() == resets) {
        // No restart: a link that ended did so by a fault, although
        // WatchLink took it for the restart's end.
        if (!expectLinkEnd_)
            ++report_.linkLosses;
        expectLinkEnd_ = false;
        return;
    }
    if (!done || report_.linkLosses != lossesBefore || stallCut_)
        return;
    ++report_.downloadsChecked;
    ComparePresets("downloaded preset %1 differs on the processor");
    // The system block goes back from its byte 1 on.
    const sim::LSimSystemBlock block = server_.Processor().SystemBlock();
    if (!std::equal(block.begin() + 1, block.end(), deviceFileSystemBlock_.begin() + 1))
        Fail("the downloaded system block differs on the processor");
}

void LSoakRunner::Settle()
{
    if (!EnsureOnline())
        return;
    // Whatever the last edits queued reaches the processor first. A late
    // answer of an earlier frame may have been taken for the answer to the
    // last one, so the link is watched until nothing has moved for a while.
    // The meters poll every 300 ms, so the link would never fall quiet: they
    // pause meanwhile, as during the editor's own jobs.
    const bool polling = w_.tmInLevelDet->Enabled();
    w_.StopMeters();
    std::uint64_t replies = server_.Processor().ReplyCount();
    Clock::time_point still = Clock::now();
    WaitFor(
        [&] {
            const std::uint64_t now = server_.Processor().ReplyCount();
            if (now != replies || !LinkQuiet() || w_.jobStep != JOB_IDLE || fmProcess->FlowRunning()) {
                replies = now;
                still = Clock::now();
            }
            return Clock::now() - still > std::chrono::milliseconds(500);
        },
        ms(20000), "the link to fall quiet");
    if (polling && w_.connected)
        w_.StartMeters();
    // Every edit made since the last synchronisation went over a link that
    // held (a lost link is followed by a new synchronisation before this),
    // so the model already holds the processor's image.
    if (w_.connected && synced_) {
        ++report_.imagesComparedBeforeResync;
        int ignored = 0;
        std::string since;
        if (CompareImages("before the resynchronisation", false) == 0)
            return;
        if (ExplainedByIgnoredSettings(ignored, since)) {
            ++report_.ignoredSettings;
            Note("the image differs before the resynchronisation only by what " + std::to_string(ignored) +
                 " frames the processor ignored while silent would have set (a stray reply answered them; " + since +
                 ")");
            return;
        }
        if (options_.verbose) {
            // What the processor received in this session, for the failure
            // below: when (s into the session, as the notes' [time]), code,
            // handled or not, payload; the synchronisation marked.
            const std::vector<sim::LSimReceived> log = server_.Processor().Received();
            std::string lines;
            for (std::size_t i = 0; i < log.size(); ++i) {
                if (i == syncLogLength_)
                    lines += "\n    --- the last synchronisation";
                if (log[i].code == code::CM_MCS_READ_LEVEL)
                    continue;
                char when[32];
                std::snprintf(when, sizeof when, "[%.3f] ",
                              std::chrono::duration<double>(log[i].at - sessionStart_).count());
                lines += "\n    " + std::string(when) + Hex(log[i].code) + (log[i].handled ? " " : " ignored");
                for (std::uint8_t b : log[i].payload)
                    lines += " " + Hex(b).substr(2);
            }
            const LImageBytes ours = ImageToBytes(w_.unitControl->Image());
            const sim::LSimImage theirs = server_.Processor().Image();
            std::string bytes;
            for (std::size_t i = 2; i < ours.size() && i < syncImage_.size(); ++i)
                if (ours[i] != theirs[i])
                    bytes += "\n    offset " + std::to_string(i) + ": model " + Hex(ours[i]) + ", processor " +
                             Hex(theirs[i]) + ", processor at the synchronisation " + Hex(syncImage_[i]);
            Note("frames the processor received in this session:" + lines + bytes);
        }
        CompareImages("before the resynchronisation");
    }
}

void LSoakRunner::Resync()
{
    if (!EnsureOnline())
        return;
    const std::uint64_t before = refreshes_;
    const std::uint64_t ends = linkEnds_;
    awaiting_ = true;
    w_.StartResync(CM_MCS_CMD(w_.GetDeviceId(), code::CM_MCS_KEEP_ALIVE));
    const bool done = WaitFor(
        [&] {
            return linkEnds_ != ends || (refreshes_ > before && w_.jobStep == JOB_IDLE && !fmProcess->FlowRunning());
        },
        ms(600000), "the resynchronisation to end");
    awaiting_ = false;
    if (!done || linkEnds_ != ends || !w_.connected) {
        if (!stepGivenUp_)
            Fail("the resynchronisation did not end although no fault ran (" + JobState() + ")");
        return;
    }
    WaitFor([this] { return LinkQuiet(); }, ms(5000), "the link to fall quiet");
    ++report_.imagesCompared;
    CompareImages("after the resynchronisation");
    for (int p = 1; p <= kPresetCount; ++p)
        if (w_.unitControl->IsPresetValid(p - 1) != server_.Processor().PresetStored(p))
            Fail("preset " + std::to_string(p) + " is " + (server_.Processor().PresetStored(p) ? "" : "not ") +
                 "stored on the processor but the model says otherwise");
}

void LSoakRunner::GoOffline()
{
    wantOnline_ = false;
    if (!w_.online)
        return;
    WaitFor([this] { return w_.rzbMenuLink->isEnabled(); }, ms(5000), "the online key");
    expectLinkEnd_ = true;
    w_.rzbMenuLink->click(); // online: the disconnect goes out, the link ends 300 ms later
    if (!WaitFor([this] { return !HasTransport() && !w_.online; }, ms(5000), "the link to end")) {
        Fail("the online key did not end the link (" + JobState() + ")");
        expectLinkEnd_ = false;
    }
}

// ---- The lock ------------------------------------------------------------------------------

void LSoakRunner::LockThroughDialog()
{
    if (!EnsureOnline())
        return;
    auto* item = LFindControl<QAction>(&w_, QStringLiteral("Lock"));
    if (!item || !fmLockSetup) {
        Fail("no Setting > Lock item or no lock dialog");
        return;
    }
    if (lockWhenQuiet_) {
        // The user opens the dialog once the edits have gone out (the level
        // polls go on).
        WaitFor([this] { return LinkQuiet() || !w_.connected; }, ms(20000), "the edits to go out");
        if (!EnsureOnline())
            return;
    }
    lock_ = {};
    lock_.phase = LockPhase::Typing;
    Note("Setting > Lock");
    item->trigger(); // modal until the dialog closes, 100 ms after OK
    const LockAttempt attempt = lock_;
    if (attempt.phase != LockPhase::Submitted) {
        lock_ = {};
        // Only a step given up closes the dialog without OK.
        if (!stepGivenUp_)
            Fail("the lock dialog closed before its OK was pressed (" + JobState() + ")");
        return;
    }
    // The link ends once the lock's frames are out (or given up); a lost
    // link brings the connect dialog, which the agent leaves for the demo
    // (the session wants no link now).
    const bool ended = WaitFor(
        [&] {
            return linkEnds_ != attempt.endsAtOk && !HasTransport() && !w_.connected &&
                   !(fmNetwork && fmNetwork->isVisible());
        },
        ms(30000), "the lock to end the link");
    lock_.phase = LockPhase::Idle;
    const double endedAfter = std::chrono::duration<double, std::milli>(Clock::now() - attempt.okAt).count();
    if (!ended) {
        if (!stepGivenUp_)
            Fail("the link did not end within 30 s of the lock's OK (" + JobState() + "); " + FramesSinceLock());
        return;
    }
    const bool reported = connectDialogShows_ != attempt.showsAtOk;
    const bool locked = server_.Processor().Locked();
    const std::string held = server_.Processor().Password();
    int handled = 0;
    int ignored = 0;
    bool disconnectAfter = false; // a DISCONNECT came after the last SET_LOCK
    for (const sim::LSimReceived& frame : server_.Processor().Received()) {
        if (frame.at < attempt.okAt)
            continue;
        if (frame.code == code::CM_MCS_SET_LOCK) {
            ++(frame.handled ? handled : ignored);
            disconnectAfter = false;
        } else if (frame.code == code::CM_MCS_DISCONNECT && handled + ignored > 0) {
            disconnectAfter = true;
        }
    }
    std::string faults;
    for (LFault kind : faults_.KindsSince(attempt.okAt))
        faults += (faults.empty() ? "" : ", ") + std::string(FaultName(kind));
    char after[32];
    std::snprintf(after, sizeof after, "%.0f", endedAfter);
    const std::string what = std::string("processor ") + (locked ? "locked" : "not locked") + ", its password '" + held +
                             "', typed '" + lockExpected_ + "'; SET_LOCK frames since OK " + std::to_string(handled) +
                             " handled, " + std::to_string(ignored) + " ignored" +
                             (disconnectAfter ? ", a DISCONNECT after them" : "") +
                             "; a level-poll reply lost just before OK: " +
                             (attempt.pollLost ? "yes" : "no") + "; the link ended " + after +
                             " ms after OK; faults since OK: " + (faults.empty() ? "none" : faults);
    if (locked && held != lockExpected_) {
        Fail("the processor holds another password than the one typed into the lock dialog (" + what + "; " +
             FramesSinceLock() + ")");
        return;
    }
    if (reported) {
        ++report_.lockLossesReported;
        report_.lockLossesLocked += locked ? 1 : 0;
        Note("the editor reported the lock's link lost (" + what + ")" +
             (options_.verbose ? "; " + FramesSinceLock() : std::string()));
        return;
    }
    if (locked) {
        ++report_.locksHeld;
        Note("the lock holds (" + what + ")");
        return;
    }
    if (handled == 0 && ignored > 0 && disconnectAfter) {
        // The processor was silent whenever the lock reached it, and a stray
        // reply (a repeat, a late one) was taken for its answer: the editor
        // went on to the DISCONNECT. The protocol cannot tell. (A link closed
        // while the lock still waited for its answer sent no DISCONNECT.)
        ++report_.locksIgnored;
        Note("the processor ignored the lock while silent and a stray reply answered it (" + what + ")");
        return;
    }
    Fail("processor not locked although the editor ended the lock without a report (" + what + "; " +
         FramesSinceLock() + ")");
}

std::string LSoakRunner::FramesSinceLock() const
{
    // From a second before OK (the level poll whose answer was lost shows),
    // the times relative to OK.
    std::vector<std::string> entries;
    for (const sim::LSimReceived& frame : server_.Processor().Received()) {
        if (frame.at < lock_.okAt - std::chrono::seconds(1))
            continue;
        char line[64];
        std::snprintf(line, sizeof line, " [%+.3f s] %s%s", std::chrono::duration<double>(frame.at - lock_.okAt).count(),
                      Hex(frame.code).c_str(), frame.handled ? "" : " ignored");
        entries.emplace_back(line);
    }
    std::string lines = "frames the processor received from 1 s before OK:";
    constexpr std::size_t kEnds = 20;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries.size() > 2 * kEnds && i == kEnds) {
            lines += " ... " + std::to_string(entries.size() - 2 * kEnds) + " more ...";
            i = entries.size() - kEnds;
        }
        lines += entries[i];
    }
    if (entries.empty())
        lines += " none";
    return lines;
}

void LSoakRunner::AnswerLockDialog(Clock::time_point now)
{
    if (!fmLockSetup || !fmLockSetup->isVisible()) {
        lock_.seen.reset();
        return;
    }
    if (lock_.phase == LockPhase::Idle) {
        Fail("the lock dialog came up although the script did not open it");
        fmLockSetup->btnExit->click();
        return;
    }
    if (lock_.phase == LockPhase::Submitted)
        return; // it closes itself 100 ms after OK
    // A person presses OK on a link that works: while the link is lost,
    // searched for or read again (the connect dialog or the progress window
    // over the lock dialog), the user waits.
    const bool ready = w_.connected && synced_ && HasTransport() && QApplication::activeModalWidget() == fmLockSetup;
    const bool pollLost = lock_.phase == LockPhase::AwaitingLostPoll &&
                          server_.Processor().DroppedReplies() != lock_.droppedBefore;
    if (!ready) {
        lock_.seen.reset();
        if (pollLost)
            lock_.phase = LockPhase::Typing; // lost while the user waited: again once the link works
        return;
    }
    if (!lock_.seen) {
        lock_.seen = now;
        return;
    }
    if (now - *lock_.seen < std::chrono::milliseconds(150))
        return; // a person takes a moment
    if (lock_.phase == LockPhase::Typing && lockLosePoll_) {
        // The processor loses its answer to the next level poll (one every
        // 300 ms): OK is pressed while the editor waits for its resend.
        lock_.droppedBefore = server_.Processor().DroppedReplies();
        server_.Processor().DropNextReplyTo(code::CM_MCS_READ_LEVEL);
        lock_.armedAt = now;
        lock_.phase = LockPhase::AwaitingLostPoll;
        Note("the processor will lose its next answer to a level poll");
        return;
    }
    if (lock_.phase == LockPhase::AwaitingLostPoll && !pollLost) {
        if (now - lock_.armedAt < Scaled(std::chrono::milliseconds(3000)))
            return;
        Note("no level-poll answer was lost within 3 s: OK without it");
    }
    SubmitLock(now, pollLost);
}

void LSoakRunner::SubmitLock(Clock::time_point now, bool pollLost)
{
    LEdit* field = fmLockSetup->edName;
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromStdString(lockTyped_));
    if (!fmLockSetup->btnOK->isEnabled()) {
        Fail("the lock dialog's OK stayed disabled with a password of " + std::to_string(lockTyped_.size()) +
             " characters typed (the field holds " + std::to_string(field->text().size()) + ")");
        lock_.phase = LockPhase::Idle;
        fmLockSetup->btnExit->click();
        return;
    }
    lock_.phase = LockPhase::Submitted;
    lock_.pollLost = pollLost;
    lock_.okAt = now;
    lock_.endsAtOk = linkEnds_;
    lock_.showsAtOk = connectDialogShows_;
    ++report_.locks;
    report_.locksAfterLostPoll += pollLost ? 1 : 0;
    // The link's end is the script's own, and the user stays offline until
    // the next step connects again.
    wantOnline_ = false;
    expectLinkEnd_ = true;
    Note(std::string("lock: password typed, OK pressed") + (pollLost ? " just after a level-poll answer was lost" : ""));
    fmLockSetup->btnOK->click();
}

void LSoakRunner::AnswerUnlockPrompt(Clock::time_point now)
{
    if (!fmLockPassWord || !fmLockPassWord->isVisible()) {
        unlock_ = {};
        return;
    }
    if (!unlock_.seen) {
        unlock_.seen = now;
        // Asked when the processor said it was locked (nothing but the
        // password typed here lifts the lock).
        if (!server_.Processor().Locked()) {
            Fail("the unlock prompt came up for a processor that is not locked");
            fmLockPassWord->Close();
        }
        return;
    }
    if (unlock_.submitted) {
        // It polls for the processor's answer and closes itself; idle
        // after a submit it waits for another password (a refusal, which
        // the information window reported).
        if (fmLockPassWord->tmCheck->Enabled() || fmLockPassWord->tmCmd->Enabled()) {
            unlock_.idleSince.reset();
            return;
        }
        if (!unlock_.idleSince) {
            unlock_.idleSince = now;
            return;
        }
        if (now - *unlock_.idleSince < std::chrono::milliseconds(500))
            return;
        Note("the unlock prompt waits for another password: Cancel");
        fmLockPassWord->bnCancel->click();
        return;
    }
    if (QApplication::activeModalWidget() != fmLockPassWord) {
        unlock_.seen = now; // another window over it: the moment starts again
        return;
    }
    if (now - *unlock_.seen < std::chrono::milliseconds(150))
        return;
    if (lockTyped_.empty()) {
        Fail("the processor asks for a password this session never typed (it holds '" +
             server_.Processor().Password() + "')");
        fmLockPassWord->bnCancel->click();
        return;
    }
    LEdit* field = fmLockPassWord->edName;
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, QString::fromStdString(lockTyped_));
    unlock_.submitted = true;
    ++report_.unlockSubmits;
    Note("unlock: password typed, OK pressed");
    fmLockPassWord->btnOK->click();
}

void LSoakRunner::UnlockAtConnect()
{
    const bool wasLocked = server_.Processor().Locked();
    Note(wasLocked ? "the processor is locked: the connect must ask for its password" : "the processor is not locked");
    if (!EnsureOnline())
        return;
    if (server_.Processor().Locked())
        Fail("the editor synchronised with a processor that is still locked (" + JobState() + ")");
}

void LSoakRunner::LeaveProcessorUnlocked()
{
    sim::LSimProcessor& p = server_.Processor();
    if (!p.Locked())
        return;
    // Every lock is followed by a connect that unlocks the processor (or
    // finds the lock did not reach it); one still locked at the end is a
    // fault unless the session has failed already.
    const bool failedAlready = std::any_of(report_.failures.begin(), report_.failures.end(),
                                           [this](const LSoakFailure& f) { return f.session == session_; });
    if (!failedAlready)
        Fail("the processor is still locked at the session's end");
    Note("the processor is unlocked for the next session");
    p.SetLock(false, p.Password());
}

// ---- Checks -------------------------------------------------------------------------------

std::size_t LSoakRunner::CompareImages(const char* when, bool fail)
{
    const sim::LSimImage theirs = server_.Processor().Image();
    const LImageBytes ours = ImageToBytes(w_.unitControl->Image());
    // Bytes 0 and 1 (the stored flag) are not part of what the processor
    // sends of its current image; everything from the preset name on is.
    std::size_t first = 0;
    std::size_t count = 0;
    for (std::size_t i = 2; i < ours.size(); ++i) {
        if (ours[i] == theirs[i])
            continue;
        if (count++ == 0)
            first = i;
    }
    if (count == 0 || !fail)
        return count;
    Fail(std::string("model and processor image differ ") + when + ": " + std::to_string(count) +
         " bytes, the first at " + DescribeOffset(first) + ": model " + Hex(ours[first]) + ", processor " +
         Hex(theirs[first]));
    return count;
}

bool LSoakRunner::ExplainedByIgnoredSettings(int& ignored, std::string& since) const
{
    if (syncImage_.size() != sim::kSimImageSize)
        return false;
    sim::LSimImage image{};
    std::copy(syncImage_.begin(), syncImage_.end(), image.begin());
    const LImageBytes ours = ImageToBytes(w_.unitControl->Image());
    const std::optional<std::string> from =
        ExplainByIgnoredFrames(server_.Processor().Received(), syncLogLength_, image, w_.GetDeviceId(),
                               std::vector<std::uint8_t>(ours.begin(), ours.end()), ignored);
    if (from)
        since = *from;
    return from.has_value();
}

} // namespace soak
