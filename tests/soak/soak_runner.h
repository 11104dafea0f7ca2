// The fault soak: scripted sessions of a user working online with the editor
// (every window of the application, as started) while the simulated
// processor misbehaves at random.
//
// A session: connect and synchronise, edit many parameters fast (strip
// faders, typed gains, mute, polarity and routing keys, and PEQ bands,
// crossovers, gates, compressors, delays, link masks and names through the
// model's setters, which send through the main window; and through the
// output EQ windows: typed band and crossover values, picked types, drags of
// the graph's points with mouse events, EQ resets; and through the gate and
// compressor windows: typed values and refused texts, up-down clicks, keys
// on the threshold slider), store a preset,
// recall one, edit, upload the whole processor into a device settings file,
// download it back (the processor restarts and the link ends), connect
// again, edit; then the faults stop, the editor synchronises once more and
// its model must hold the processor's image byte for byte; then the online
// key disconnects.
//
// Some sessions (a choice of the seed) also lock the processor: after one of
// their edit steps the user opens Setting > Lock, types a password and
// presses OK (now and then just after the processor lost its answer to a
// level poll, so that the lock's frames wait for the resend), and the
// editor ends the link. An end the editor did not report as lost (no
// connect dialog after a loss) must leave the processor locked with the
// password typed; after a reported loss it may or may not be. The next
// connect meets the locked processor: the user types the password into the
// unlock prompt and the synchronisation follows, under the same faults.
//
// A user agent on a timer answers the windows as a person would: it starts a
// new search in the connect dialog after a lost link, closes information
// messages, and never touches the progress window (it has no close box).
// The same timer starts the faults and bounds every step. It also notices a
// job that waits for an answer that will never come (only heartbeats on the
// link while the step waits): after a spoiled reply (another device ID,
// garbage or a split reply that looks like a frame start) that is how the
// editor behaves, and the agent pulls the cable to go on; without one it is
// a failure.
#pragma once

#include "soak_faults.h"
#include "soak_probe.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QTimer>

class LDynamicsWindow;
class LEqWindow;
class TfmMain;
class QTemporaryDir;

namespace sim {
class LSimServer;
}

namespace soak {

struct LSoakOptions {
    int sessions = 3;
    std::uint64_t seed = 715;
    // The longest the UI thread may stay blocked (asleep in a wait) while
    // its event loop should turn.
    double uiGapLimitMs = 100;
    // The longest the UI thread may go without turning its event loop at
    // all, working or blocked. On a virtual machine memory that lay idle for
    // a few seconds can cost tens of ms per MB when it is touched again (the
    // host has taken it back), and a whole-window paint touches several MB:
    // this bound is wider than the blocking one.
    double uiBusyLimitMs = 500;
    // Bounds of the steps are stretched by this (sanitizer builds run slower).
    double timeScale = 1;
    int serialPercent = 25;  // sessions over the pseudo-terminal instead of TCP
    int faultOneIn = 20;     // one reply in this many starts a fault
    int firstSession = 0;    // the index (and so the script) of the first session
    int lockPercent = 35;    // sessions that lock the processor through the lock dialog
    bool verbose = false;    // a line per step
};

struct LSoakFailure {
    int session;
    std::string step;
    std::string what;
};

struct LSoakReport {
    int sessions = 0;
    int tcpSessions = 0;
    int serialSessions = 0;
    LFaultCounts faults{};
    double maxUiGapMs = 0;     // the UI thread's own time (running or blocked)
    double maxRawUiGapMs = 0;  // wall clock, with the waits for a busy machine's processors
    std::string maxUiGapWhere;
    double maxUiBlockedMs = 0; // of the thread's own time, asleep in a wait
    std::string maxUiBlockedWhere;
    int linkLosses = 0;        // links that ended because of a fault
    int linksReplaced = 0;     // of them, links a search replaced between two looks of the supervisor
    int spoiledStalls = 0;     // jobs left waiting: a spoiled reply was taken for the answer
    int uploadsChecked = 0;
    int downloadsChecked = 0;
    int imagesCompared = 0;
    int imagesComparedBeforeResync = 0;
    // Images that differed before the resynchronisation only by settings the
    // processor never took: it ignored them while silent and a stray reply
    // (a repeat or a late one; acknowledgements name no command) was taken
    // for their answer. The protocol cannot tell; the resynchronisation
    // repairs it.
    int ignoredSettings = 0;
    // Edits made through the output EQ windows.
    int eqTyped = 0;      // band values typed, band types picked
    int eqCrossover = 0;  // crossover frequencies typed, types picked
    int eqDrags = 0;      // points dragged on the graph
    int eqDragMoves = 0;  // mouse moves of those drags
    int eqResets = 0;
    // Edits made through the gate and compressor windows.
    int dynTyped = 0;    // values typed and entered (the refused ones among them)
    int dynRefused = 0;  // texts the field refused: its value shown again, nothing sent
    int dynSteps = 0;    // up-down clicks and keys on the threshold slider
    // Edits made through the outputs' delay window.
    int delayTyped = 0;     // values typed in ms, m or ft and entered (the refused ones among them)
    int delayRefused = 0;   // texts the field refused
    int delayDrags = 0;     // delay-line icons dragged
    int delayDragMoves = 0; // mouse moves of those drags
    // Drags (of both kinds) during which the link went away, followed by
    // moves over the control without the button once the link was back.
    int dragsLinkLost = 0;
    int dragsOutlivingLink = 0; // of them, drags the control still held after the link had gone
    int strayMoveCommands = 0;  // commands those drags' moves without the button sent
    // Locks through Setting > Lock, and what became of them.
    int locks = 0;               // OK pressed with a password typed
    int locksAfterLostPoll = 0;  // of them, just after a level-poll reply was lost
    int locksHeld = 0;           // ended without a loss report, the processor locked as typed
    // Ended without a loss report, but the processor ignored every SET_LOCK
    // while silent and a stray reply was taken for its answer (the
    // protocol's own, as with the settings above).
    int locksIgnored = 0;
    int lockLossesReported = 0;  // the editor reported the lock's link lost
    int lockLossesLocked = 0;    // of them, the lock had reached the processor
    int unlockSubmits = 0;       // passwords typed into the unlock prompt
    double seconds = 0;
    std::vector<LSoakFailure> failures;

    std::string Summary() const;
};

class LSoakRunner {
public:
    LSoakRunner(TfmMain& window, sim::LSimServer& server, LSoakOptions options);
    ~LSoakRunner();

    LSoakReport Run();

private:
    using ms = std::chrono::milliseconds;

    void RunSession(int index);
    void Step(const char* name, ms limit, const std::function<void()>& body);

    // Steps.
    bool EnsureOnline();
    void Edits(int count);
    void OneEdit();
    // Edits through an output EQ window (channel 4..11), opened first.
    LEqWindow* OpenEqWindow(int channel);
    void EqBandTyped(int channel);
    void EqCrossoverTyped(int channel);
    void EqDrag(int channel);
    // Edits through the gate (channel 0..3) or compressor (4..11) window,
    // opened first: a typed value or a refused text; an up-down click or a
    // key on the threshold slider. Each ends with the window's sliders
    // holding the model and the edited field showing its slider.
    LDynamicsWindow* OpenDynamicsWindow(int channel);
    void DynamicsTyped(int channel);
    void DynamicsStep(int channel);
    void CheckDynamicsWindow(LDynamicsWindow& window, int param);
    // Edits through the outputs' delay window, opened and loaded from the
    // model first (the script's own delay and link edits pass it by): a
    // value typed in one of the three units or a refused text; a drag of a
    // delay-line icon. Each ends with the rows of the edited output's link
    // group holding the model's delay and showing it.
    bool OpenDelayWindow();
    void DelayTyped(int channel);
    void DelayDrag(int channel);
    void CheckDelayWindow(int channel);
    // A drag whose link goes away (the processor closes the connection, or
    // the serial cable is pulled): the lost-link window takes the release.
    // The drag must have ended with the link (`dragging`); once the editor is
    // online again the mouse moves over the control without the button
    // (`strayMove`, one move each call), which must send nothing. A drag
    // still held after all that fails and is ended by a click (`click`),
    // which also ends the drag when the link was already down (a fault or a
    // search took it) or did not end.
    void DragLosesLink(const std::string& what, const std::function<bool()>& dragging,
                       const std::function<void()>& strayMove, const std::function<void()>& click);
    void StorePreset();
    void RecallPreset();
    void Upload();
    void Download();
    // Each preset of the device settings file against the processor's
    // (`what` names the check, %1 the preset).
    void ComparePresets(const std::string& what);
    void Settle();
    void Resync();
    void GoOffline();
    // Setting > Lock: the supervisor's user agent types the password and
    // presses OK; then the link's end is awaited and checked against the
    // processor's lock.
    void LockThroughDialog();
    // The connect after a lock: a locked processor asks for its password
    // (answered by the agent), and the synchronisation follows.
    void UnlockAtConnect();
    // After a session: a processor still locked is unlocked for the next.
    void LeaveProcessorUnlocked();

    // Checks. CompareImages returns the number of bytes that differ.
    std::size_t CompareImages(const char* when, bool fail = true);
    // Whether the model differs from the processor only by settings it
    // ignored since the last synchronisation or its read's start
    // (ExplainByIgnoredFrames); `since` tells from where.
    bool ExplainedByIgnoredSettings(int& ignored, std::string& since) const;

    // Waiting: pumps the event loop until done() or the step is given up.
    bool WaitFor(const std::function<bool()>& done, ms limit, const char* what);
    bool LinkQuiet() const;
    bool HasTransport() const;

    // The supervisor's tick.
    void Tick();
    void AnswerDialogs(Clock::time_point now);
    void AnswerLockDialog(Clock::time_point now);
    void AnswerUnlockPrompt(Clock::time_point now);
    void SubmitLock(Clock::time_point now, bool pollLost);
    // What the processor received since the lock's OK, for a failure.
    std::string FramesSinceLock() const;
    void WatchLink(Clock::time_point now);
public:
    // The window lists' refresh hook: a read of the whole image has ended.
    void SnapshotAtRefresh();

private:
    void WatchStall(Clock::time_point now);
    void GiveUpStep(const std::string& why);

    void Fail(const std::string& what);
    void Note(const std::string& line);
    ms Scaled(ms value) const;
    std::string JobState() const;

    TfmMain& w_;
    sim::LSimServer& server_;
    LSoakOptions options_;
    LSoakReport report_;
    LSoakFaults faults_;
    LUiLatencyProbe probe_;
    std::unique_ptr<LHangWatchdog> watchdog_;
    QTimer supervisor_;
    std::unique_ptr<QTemporaryDir> files_;
    // Counts the connect dialog's shows: after a lost link the editor shows
    // it (its report of the loss); a link it ends on purpose it does not.
    std::unique_ptr<QObject> connectDialogWatch_;
    std::uint64_t connectDialogShows_ = 0;
    quint16 tcpPort_ = 0;
    std::string ptyPath_;

    // The session.
    int session_ = -1;
    bool serial_ = false;
    std::mt19937_64 script_;
    std::string step_;
    Clock::time_point sessionStart_{};
    std::string lastEdit_;
    std::deque<std::string> history_; // the last notes, printed with a failure
    std::optional<Clock::time_point> staleOnlineSince_;
    Clock::time_point stepStart_{};
    Clock::time_point stepDeadline_ = Clock::time_point::max();
    bool stepGivenUp_ = false;

    // What the supervisor sees of the editor.
    bool wantOnline_ = false;       // the user agent searches again after a loss
    bool expectLinkEnd_ = false;    // the next end of the link is the script's own
    bool wasConnected_ = false;
    bool synced_ = false;           // the open link has been synchronised
    // At the last synchronisation: the processor's image and the length of
    // its log of received frames.
    std::vector<std::uint8_t> syncImage_;
    std::vector<std::uint8_t> modelAtSync_;
    std::size_t syncLogLength_ = 0;
    std::uint64_t linkEnds_ = 0;    // every end of a link, the script's own included
    std::uint64_t refreshes_ = 0;   // completed reads of the image (and other refreshes)
    std::uint64_t refreshesSeen_ = 0;
    // CONNECT commands the processor has answered: when the supervisor last
    // looked, and when the last read of the whole image ended.
    std::uint64_t connectsSeen_ = 0;
    std::uint64_t connectsAtRefresh_ = 0;
    bool awaiting_ = false;         // a step waits for a job or a synchronisation
    // The stall watch: a window of time in which the link did nothing but
    // heartbeats (short round trips, one every two seconds).
    std::optional<Clock::time_point> busySince_;
    std::optional<Clock::time_point> windowStart_;
    std::uint64_t windowReplies_ = 0;
    bool stallCut_ = false;         // a stall was found: the link is being cut
    // Since when the link's TCP connection is known closed, and whether a
    // link held too long after it has been reported.
    std::optional<Clock::time_point> closedSince_;
    bool closedLate_ = false;
    int searches_ = 0;              // searches the agent started in this step
    std::optional<Clock::time_point> dialogSeen_;
    bool uploadFinished_ = false;
    QString deviceFile_;            // the last device settings file uploaded
    std::vector<std::pair<int, std::vector<std::uint8_t>>> deviceFilePresets_;
    std::vector<std::uint8_t> deviceFileSystemBlock_;
    // The output EQ window open, and those behind the model (bit n: output
    // n + 1) after the script's edits through the model's setters.
    LEqWindow* openEq_ = nullptr;
    unsigned eqWindowsBehind_ = 0;
    // The same for the gate and compressor windows (bit n: channel n).
    LDynamicsWindow* openDynamics_ = nullptr;
    unsigned dynamicsWindowsBehind_ = 0;

    // The lock of the session: the password as typed (letters in either
    // case; the dialogs turn them into upper case) and as the processor
    // must hold it, whether a level-poll reply is lost just before OK and
    // whether the edits before the lock have gone out first.
    std::string lockTyped_;
    std::string lockExpected_;
    bool lockLosePoll_ = false;
    bool lockWhenQuiet_ = true; // the dialog opens once the edits before it have gone out
    enum class LockPhase { Idle, Typing, AwaitingLostPoll, Submitted };
    struct LockAttempt {
        LockPhase phase = LockPhase::Idle;
        std::optional<Clock::time_point> seen; // the dialog waits for input since
        Clock::time_point armedAt{};            // the level-poll reply's loss was armed
        std::uint64_t droppedBefore = 0;        // replies the processor had lost then
        bool pollLost = false;                  // a level-poll reply was lost just before OK
        Clock::time_point okAt{};
        std::uint64_t endsAtOk = 0;             // linkEnds_ when OK was pressed
        std::uint64_t showsAtOk = 0;            // connectDialogShows_ then
    };
    LockAttempt lock_;
    // The unlock prompt as the agent answers it (one showing).
    struct UnlockPrompt {
        std::optional<Clock::time_point> seen;
        bool submitted = false;
        std::optional<Clock::time_point> idleSince; // after a submit: neither polling nor closing
    };
    UnlockPrompt unlock_;
};

} // namespace soak
