// The session's event queue: its bounds in events and in bytes, what a
// pop leaves, the events' fields, and a new session starting empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/Net/SessionFixtures.h"
#include "Support/TestSupport.h"

namespace {

using Net::Event;
using Net::EventQueue;

// Fills the payload with the low byte of the peer number and sets the peer too, so a popped
// message can be traced to the push that made it.
Event Message(int peer, std::size_t size) {
  Event e;
  e.kind = Event::kMessage;
  e.peer = peer;
  e.reliable = 1;
  e.data.assign(size, static_cast<std::uint8_t>(peer));
  return e;
}

TEST(NetEvents, AtMost4096WaitTheOldestGoingFirstSaidOnce) {
  EventQueue queue;
  // Exactly fills the queue, p0 to p4095, before stderr is captured; the next push is the first
  // that has to drop one.
  for (int i = 0; i < 4096; ++i) queue.Push(Event::kJoined, i % 255, "p" + std::to_string(i));
  vktest::StderrCapture capture;
  queue.Push(Event::kLeft, 7, "newest");
  EXPECT_EQ(capture.Take(), "net: more than 4096 events not polled: dropping the oldest\n");
  ASSERT_EQ(queue.Size(), 4096u);
  EXPECT_EQ(queue.Pending().front().text, "p1");
  EXPECT_EQ(queue.Pending().back().text, "newest");
  // A fresh capture shows that further drops stay silent. The ten pushes remove p1 to p10, which
  // leaves p11 in front.
  vktest::StderrCapture later;
  for (int i = 0; i < 10; ++i) queue.Push(Event::kJoined, 1, "more");
  EXPECT_EQ(later.Take(), "");
  EXPECT_EQ(queue.Size(), 4096u);
  EXPECT_EQ(queue.Pending().front().text, "p11");
}

TEST(NetEvents, MessagesNobodyTakesHoldAtMost64MiBAndMoveWithoutACopy) {
  EventQueue queue;
  vktest::StderrCapture capture;
  const std::uint8_t* first = nullptr;
  for (int i = 0; i < 16; ++i) {
    Event e = Message(i, Net::kReliablePayloadLimit);
    // The buffer's address has to be noted before the move. Message 15 is the one to follow
    // because it is the newest and so outlives the drops.
    if (i == 15) first = e.data.data();
    queue.Queue(std::move(e));
    EXPECT_LE(queue.DataBytes(), Net::kEventByteLimit);
  }
  EXPECT_EQ(capture.Take(), "net: more than 67108864 bytes of events not polled: dropping the oldest\n");
  // Of peers 0 to 15 the last eight remain, 8 to 15: a ninth payload of this size would pass the
  // byte limit.
  EXPECT_EQ(queue.Size(), 8u);
  EXPECT_EQ(queue.Pending().front().peer, 8);
  // Small events still find room beside them, the oldest message going.
  queue.Push(Event::kJoined, 1, "Ann");
  EXPECT_EQ(queue.Size(), 9u);
  Event taken;
  // Eight pops take peers 8 to 15 in order, so `taken` ends as message 15. An unchanged data
  // address means that neither queueing nor popping copied the payload.
  for (int i = 8; i < 16; ++i) ASSERT_TRUE(queue.Pop(taken));
  EXPECT_EQ(taken.data.data(), first);
  EXPECT_EQ(taken.data.size(), Net::kReliablePayloadLimit);
  EXPECT_EQ(taken.peer, 15);
  ASSERT_TRUE(queue.Pop(taken));
  EXPECT_EQ(queue.DataBytes(), 0u);
  // A pop of an empty queue leaves the record as it was.
  EXPECT_FALSE(queue.Pop(taken));
  EXPECT_EQ(taken.kind, Event::kJoined);
  EXPECT_EQ(taken.text, "Ann");
  EXPECT_EQ(taken.peer, 1);
}

TEST(NetEvents, JoinedAndLeftCarryNoDataMessagesNoTextAndANewSessionStartsEmpty) {
  vksession::LoopbackGame g;
  vksession::Game& host = g.Host();
  vksession::Game& ann = g.Join("Ann");
  const Net::Bytes hello = vknet::AsBytes("hello");
  ASSERT_TRUE(ann.endpoint.SendBytes(0, false, hello.data(), hello.size()));
  // These frames deliver the join and the message before Ann leaves, so the host sees three
  // events.
  g.Frames(4);
  ann.endpoint.Leave();
  g.Frames(4);
  ASSERT_EQ(host.events.size(), 3u);
  for (const Event& e : host.events) {
    EXPECT_EQ(e.peer, 1);
    if (e.kind == Event::kMessage) {
      EXPECT_EQ(e.data, hello);
      EXPECT_EQ(e.reliable, 0);
      EXPECT_TRUE(e.text.empty());
    } else {
      EXPECT_TRUE(e.data.empty());
      EXPECT_EQ(e.reliable, 0);
      EXPECT_EQ(e.text, e.kind == Event::kJoined ? "Ann" : "left");
    }
  }
  // What the last session left waiting is gone when the next one starts.
  host.endpoint.Events().Push(Event::kLeft, 3, "old");
  ASSERT_TRUE(host.endpoint.Host(0, "Hub", 7));
  // Checked before any further frame runs, so the count shows what starting the session did to the
  // stale event.
  EXPECT_EQ(host.endpoint.Events().Size(), 0u);
  ann.endpoint.Events().Push(Event::kLeft, 3, "old");
  ASSERT_TRUE(ann.endpoint.Join("127.0.0.1", host.endpoint.Port(), "Ann"));
  EXPECT_EQ(ann.endpoint.Events().Size(), 0u);
}

}  // namespace
