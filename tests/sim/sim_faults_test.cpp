// The fault knobs, seen at the processor: what a link is told to write for
// each request. The server tests show the same writes on real links.
#include "sim_processor.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {
namespace {

using namespace std::chrono_literals;
using test::Concat;
using test::Hex;

// Copies the characters of s into a byte vector with no terminating zero, so Text("QK715 V010") is
// a ten-byte payload.
LSimBytes Text(const std::string& s) { return LSimBytes(s.begin(), s.end()); }

// All three requests go to device 1, and the "well behaved" row expects a fresh processor to
// answer them as device 1.
const LSimBytes kKeepAlive = SimCommand(1, op::kKeepAlive);
const LSimBytes kIdentify = SimCommand(1, op::kIdentify);
const LSimBytes kConnect = SimCommand(1, op::kConnect);
const LSimBytes kAck = SimReply(1, op::kAck);
const LSimBytes kIdent = SimReply(1, op::kIdentify, Text("QK715 V010"));
// Connect is expected to be answered by an empty reply carrying the connect code itself, not by an
// ack.
const LSimBytes kEcho = SimReply(1, op::kConnect);
// The first 0x10 is followed by 0x03, and the last 0x10 is followed by the reply's own 0x10. So a
// frame assembler drops all five bytes and still finds the reply that comes after them.
const LSimBytes kGarbage = Hex("00 10 03 FF 10"); // no false frame start

// One write in a form that gtest can compare and print. The delay is reduced to a plain count, so
// rows can write it as 40 rather than 40ms.
struct Piece {
    LSimBytes bytes;
    int delayMs = 0;
    bool close = false;
    bool operator==(const Piece&) const = default;
};

// Keeps the writes in their order, so each row checks the sequence of writes as well as their
// content.
std::vector<Piece> Pieces(const std::vector<LSimWrite>& writes)
{
    std::vector<Piece> out;
    for (const LSimWrite& w : writes)
        out.push_back({w.bytes, static_cast<int>(w.delay.count()), w.close});
    return out;
}

// gtest calls this to print a Piece in a failure message, for example {<hex of the reply>, 40 ms,
// close}.
void PrintTo(const Piece& p, std::ostream* os) { *os << "{" << SimHex(p.bytes) << ", " << p.delayMs << " ms" << (p.close ? ", close" : "") << "}"; }

// One row of the table: setup runs on a fresh processor, and then keep-alive, identify and connect
// are sent.
struct FaultCase {
    const char* name;
    std::function<void(LSimProcessor&)> setup;
    // What the link writes for keep-alive, identify and connect, sent in
    // this order.
    std::vector<std::vector<Piece>> expect;
};

// An empty inner vector means nothing is written for that request. Reply numbers count from 1 in
// the order of the requests, so DropReply(2) silences the identify answer.
const FaultCase kFaultCases[] = {
    {"well behaved", [](LSimProcessor&) {}, {{{kAck}}, {{kIdent}}, {{kEcho}}}},
    {"reply delay", [](LSimProcessor& p) { p.SetReplyDelay(40ms); },
     {{{kAck, 40}}, {{kIdent, 40}}, {{kEcho, 40}}}},
    {"second reply dropped", [](LSimProcessor& p) { p.DropReply(2); }, {{{kAck}}, {}, {{kEcho}}}},
    {"first and third reply dropped",
     [](LSimProcessor& p) {
         p.DropReply(1);
         p.DropReply(3);
     },
     {{}, {{kIdent}}, {}}},
    {"second reply twice", [](LSimProcessor& p) { p.DuplicateReply(2); }, {{{kAck}}, {{kIdent}, {kIdent}}, {{kEcho}}}},
    {"garbage before every reply", [](LSimProcessor& p) { p.SetGarbage(kGarbage); },
     {{{kGarbage}, {kAck}}, {{kGarbage}, {kIdent}}, {{kGarbage}, {kEcho}}}},
    {"foreign device ID", [](LSimProcessor& p) { p.SetReplyDeviceId(9); },
     {{{SimReply(9, op::kAck)}}, {{SimReply(9, op::kIdentify, Text("QK715 V010"))}}, {{SimReply(9, op::kConnect)}}}},
    {"another identify text", [](LSimProcessor& p) { p.SetIdentifyText("QK715 V011"); },
     {{{kAck}}, {{SimReply(1, op::kIdentify, Text("QK715 V011"))}}, {{kEcho}}}},
    {"silent", [](LSimProcessor& p) { p.SetSilent(true); }, {{}, {}, {}}},
    {"silent after the first reply", [](LSimProcessor& p) { p.SilentAfterReply(1); }, {{{kAck}}, {}, {}}},
    {"closed after the second reply", [](LSimProcessor& p) { p.CloseAfterReply(2); },
     {{{kAck}}, {{kIdent, 0, true}}, {{kEcho}}}},
    {"dropped reply that closes",
     [](LSimProcessor& p) {
         // Dropping reply 2 removes its bytes but not its close: the row expects one write with
         // empty bytes and close set.
         p.DropReply(2);
         p.CloseAfterReply(2);
     },
     {{{kAck}}, {{{}, 0, true}}, {{kEcho}}}},
    {"delay, garbage and a duplicate together",
     [](LSimProcessor& p) {
         // With these combined, the duplicate repeats the garbage together with the ack, and every
         // piece carries the same 5 ms delay.
         p.SetReplyDelay(5ms);
         p.SetGarbage(kGarbage);
         p.DuplicateReply(1);
     },
     {{{kGarbage, 5}, {kAck, 5}, {kGarbage, 5}, {kAck, 5}}, {{kGarbage, 5}, {kIdent, 5}}, {{kGarbage, 5}, {kEcho, 5}}}},
    {"every fault cleared again",
     [](LSimProcessor& p) {
         // Every knob is set here, including SetSplitReplies, which no other row covers, and then
         // ClearFaults must undo all of them so the replies match "well behaved".
         p.SetReplyDelay(40ms);
         p.DropReply(1);
         p.DuplicateReply(2);
         p.SetSplitReplies(4, 1ms);
         p.SetGarbage(kGarbage);
         p.SetReplyDeviceId(3);
         p.SetSilent(true);
         p.CloseAfterReply(3);
         p.SilentAfterReply(1);
         p.ClearFaults();
     },
     {{{kAck}}, {{kIdent}}, {{kEcho}}}},
};

TEST(SimFaults, EachKnobShapesTheWrites)
{
    for (const FaultCase& fc : kFaultCases) {
        SCOPED_TRACE(fc.name);
        // A new processor and link for each row, so the reply counts and knobs of one row cannot
        // reach the next.
        LSimProcessor proc;
        LSimLink link;
        fc.setup(proc);
        const LSimBytes requests[] = {kKeepAlive, kIdentify, kConnect};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Pieces(proc.Receive(link, requests[i])), fc.expect[i]) << "request " << i;
    }
}

// The reply numbers given to the knobs count from when the knob is set. After two replies,
// DropReply(1) hits the third reply and DuplicateReply(2) hits the fourth. ReplyCount and
// SilentAfterReply, however, use the absolute total.
TEST(SimFaults, CountsStartFromTheMomentAKnobIsSet)
{
    LSimProcessor proc;
    LSimLink link;
    EXPECT_EQ(proc.Receive(link, kKeepAlive).size(), 1u);
    EXPECT_EQ(proc.Receive(link, kKeepAlive).size(), 1u);
    proc.DropReply(1);
    proc.DuplicateReply(2);
    EXPECT_TRUE(proc.Receive(link, kKeepAlive).empty());
    EXPECT_EQ(proc.Receive(link, kKeepAlive).size(), 2u);
    EXPECT_EQ(proc.Receive(link, kKeepAlive).size(), 1u);
    EXPECT_EQ(proc.ReplyCount(), 5u); // the dropped one counts
    // Five replies have been counted, so "one more" returns the absolute reply number 6. The sixth
    // request is answered and the seventh is not.
    EXPECT_EQ(proc.SilentAfterReply(1), 6u);
    EXPECT_EQ(proc.Receive(link, kKeepAlive).size(), 1u);
    EXPECT_TRUE(proc.Receive(link, kKeepAlive).empty());
    const std::vector<LSimReceived> log = proc.Received();
    // The log holds every request, seven in all, including the one that silence left unanswered.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_TRUE(log[5].handled);
    EXPECT_FALSE(log[6].handled); // logged, neither executed nor answered
}

// Each piece's delay is the reply delay plus the split gap times its index. For example, three
// pieces come at 10, 13 and 16 ms.
TEST(SimFaults, SplitRepliesComeInPiecesThatAddUpToTheReply)
{
    for (int pieces : {2, 3, 5}) {
        SCOPED_TRACE(pieces);
        LSimProcessor proc;
        LSimLink link;
        proc.SetReplyDelay(10ms);
        proc.SetSplitReplies(pieces, 3ms);
        const std::vector<LSimWrite> writes = proc.Receive(link, kIdentify);
        ASSERT_EQ(writes.size(), static_cast<std::size_t>(pieces));
        LSimBytes joined;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            EXPECT_FALSE(writes[i].bytes.empty());
            EXPECT_EQ(writes[i].delay, 10ms + 3ms * static_cast<int>(i));
            joined.insert(joined.end(), writes[i].bytes.begin(), writes[i].bytes.end());
        }
        EXPECT_EQ(joined, kIdent);
    }
}

// Both replies, each with its garbage, are fed to a receiver in one Push. Each five-byte garbage
// block is dropped, so 10 bytes are dropped in total.
TEST(SimFaults, GarbageDoesNotHideTheReplyFromAReceiver)
{
    LSimProcessor proc;
    LSimLink link;
    proc.SetGarbage(kGarbage);
    LSimBytes stream;
    for (const LSimBytes& request : {kKeepAlive, kIdentify})
        for (const LSimWrite& w : proc.Receive(link, request))
            stream.insert(stream.end(), w.bytes.begin(), w.bytes.end());
    LSimFrameAssembler receiver;
    const std::vector<LSimFrame> frames = receiver.Push(stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].raw, kAck);
    EXPECT_EQ(frames[1].raw, kIdent);
    EXPECT_EQ(receiver.DroppedBytes(), 2 * kGarbage.size());
}

TEST(SimFaults, SilentProcessorLogsButNeitherExecutesNorAnswers)
{
    LSimProcessor proc;
    LSimLink link;
    proc.SetSilent(true);
    // Sent while silent, this gain command must leave no mark: the image stays factory and no
    // write is made.
    EXPECT_TRUE(proc.Receive(link, SimCommand(1, op::kGain, {0, 0x10, 0x01})).empty());
    const std::string text = "Discovery: Who is out there?";
    // The discovery text is passed with its terminating zero, hence size() + 1.
    EXPECT_FALSE(proc.DiscoveryAnswer(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
    EXPECT_EQ(proc.Image(), LSimProcessor::Factory());
    ASSERT_EQ(proc.Received().size(), 1u);
    EXPECT_FALSE(proc.Received()[0].handled);
    // The frame is in the log, but CountReceived(kGain) is expected to stay 0, so it counts only
    // handled frames.
    EXPECT_EQ(proc.CountReceived(op::kGain), 0u);

    // Lifting silence brings back both the TCP-style reply and the discovery answer.
    proc.SetSilent(false);
    EXPECT_EQ(Pieces(proc.Receive(link, kKeepAlive)), (std::vector<Piece>{{kAck}}));
    EXPECT_TRUE(proc.DiscoveryAnswer(reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1));
}

TEST(SimFaults, RequestsSplitOrJoinedOnTheWayInAreAllAnswered)
{
    LSimProcessor proc;
    LSimLink link;
    // Two stray bytes sit between keep-alive and identify. Their 0x10 is followed by identify's
    // own 0x10, so it is no frame start and both bytes are dropped.
    const LSimBytes stream = Concat({kKeepAlive, Hex("00 10"), kIdentify, kConnect});
    std::vector<LSimWrite> writes;
    // Feeding 4 bytes per call splits frames across calls, so Receive must buffer partial requests
    // between them.
    for (std::size_t i = 0; i < stream.size(); i += 4) {
        const std::size_t n = std::min<std::size_t>(4, stream.size() - i);
        for (LSimWrite& w : proc.Receive(link, stream.data() + i, n))
            writes.push_back(std::move(w));
    }
    std::vector<Piece> want = {{kAck}, {kIdent}, {kEcho}};
    EXPECT_EQ(Pieces(writes), want);
    EXPECT_EQ(proc.DroppedBytes(), 2u);
}

} // namespace
} // namespace sim
