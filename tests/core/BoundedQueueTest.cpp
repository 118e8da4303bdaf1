// The queue between a worker and the caller: every item arrives once and in
// order, the producer never runs past the bound, each side sleeps until half
// the queue has moved, and the end, a failure or a stop reaches a side that
// sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "core/BoundedQueue.h"
#include "platform/Thread.h"

namespace audio {
namespace {

// Gives a side that has woken by mistake the time to show it.
void Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// WaitUntil spins with yield and has no time limit, so a condition that never comes hangs the
// test.
template <typename Ready>
void WaitUntil(Ready ready) {
  while (!ready()) std::this_thread::yield();
}

// A producer thread pushes 5000 numbered items while this thread pops them. pastTheBound counts
// pushes made after WaitForRoom returned while the queue already held capacity items, which must
// never happen. The items are unique_ptr, so the queue has to move them.
TEST(BoundedQueue, EveryItemArrivesOnceInOrderWithinTheBound) {
  constexpr size_t kItems = 5000;
  for (const size_t capacity : {1u, 2u, 5u, 16u}) {
    SCOPED_TRACE(capacity);
    BoundedQueue<std::unique_ptr<size_t>> queue(capacity);
    size_t pastTheBound = 0;
    platform::Thread producer = platform::StartThread([&] {
      for (size_t i = 0; i < kItems; ++i) {
        // A false from WaitForRoom or Push makes the producer give up without EndOfStream.
        if (!queue.WaitForRoom()) return;
        if (queue.size() >= capacity) ++pastTheBound;
        if (!queue.Push(std::make_unique<size_t>(i))) return;
      }
      queue.EndOfStream();
    });
    ASSERT_TRUE(producer.joinable());
    std::vector<size_t> received;
    std::unique_ptr<size_t> item;
    while (queue.Pop(&item)) received.push_back(*item);
    producer.Join();
    EXPECT_EQ(pastTheBound, 0u);
    ASSERT_EQ(received.size(), kItems);
    for (size_t i = 0; i < kItems; ++i) ASSERT_EQ(received[i], i);
    EXPECT_TRUE(queue.ended());
    EXPECT_EQ(queue.failure(), kOk);
    EXPECT_FALSE(queue.Pop(&item)) << "a call after the end";
  }
}

// From a full queue, the producer's WaitForRoom keeps sleeping while items are popped down to
// capacity/2 + 1 and wakes once capacity/2 remain. For capacity 9, the pops leave 8, 7, 6 and 5
// with the producer still waiting, and the fifth pop leaves 4 and wakes it. For capacity 2 the
// first pop already wakes it.
TEST(BoundedQueue, AFullQueueWakesItsProducerOnlyWhenHalfIsFree) {
  for (const size_t capacity : {2u, 8u, 9u}) {
    SCOPED_TRACE(capacity);
    BoundedQueue<size_t> queue(capacity);
    for (size_t i = 0; i < capacity; ++i) ASSERT_TRUE(queue.Push(size_t{i}));
    size_t sizeAtWake = capacity;
    bool room = false;
    platform::Thread producer = platform::StartThread([&] {
      room = queue.WaitForRoom();
      sizeAtWake = queue.size();
    });
    WaitUntil([&] { return queue.producerWaiting(); });
    size_t item = 0;
    for (size_t left = capacity; left > capacity / 2 + 1; --left) {
      ASSERT_TRUE(queue.Pop(&item));
      // The pause gives a producer woken too early the time to stop showing as waiting.
      Pause();
      EXPECT_TRUE(queue.producerWaiting()) << left - 1 << " left";
    }
    ASSERT_TRUE(queue.Pop(&item));
    producer.Join();
    EXPECT_TRUE(room);
    EXPECT_EQ(sizeAtWake, capacity / 2);
  }
}

// A consumer sleeping on an empty queue wakes once batch = capacity/2 items (at least 1) are
// queued. For capacity 9 the batch is 4: after three pushes it still sleeps, and the fourth wakes
// it, so it takes item 0 and leaves 3.
TEST(BoundedQueue, AnEmptyQueueWakesItsConsumerOnlyForHalfAQueue) {
  for (const size_t capacity : {1u, 8u, 9u}) {
    SCOPED_TRACE(capacity);
    const size_t batch = capacity / 2 > 0 ? capacity / 2 : 1;
    BoundedQueue<size_t> queue(capacity);
    size_t first = 99;
    size_t leftAtWake = 99;
    platform::Thread consumer = platform::StartThread([&] {
      if (queue.Pop(&first)) leftAtWake = queue.size();
    });
    WaitUntil([&] { return queue.consumerWaiting(); });
    for (size_t i = 0; i + 1 < batch; ++i) {
      ASSERT_TRUE(queue.Push(size_t{i}));
      Pause();
      EXPECT_TRUE(queue.consumerWaiting()) << i + 1 << " queued";
    }
    ASSERT_TRUE(queue.Push(size_t{batch - 1}));
    consumer.Join();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(leftAtWake, batch - 1);
  }
}

// What the producer leaves behind reaches a consumer that sleeps short of a
// batch: the end of the stream, a failure after its items, or a stop.
TEST(BoundedQueue, TheEndAFailureOrAStopWakesTheConsumer) {
  enum class Last { kEnd, kFailure, kStop };
  const struct {
    Last last;
    bool ended;
    ResultCode failure;
  } cases[] = {
      {Last::kEnd, true, kOk},
      {Last::kFailure, false, kCantReadFile},
      {Last::kStop, false, kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.last));
    BoundedQueue<int> queue(16);
    std::vector<int> received;
    platform::Thread consumer = platform::StartThread([&] {
      int item = 0;
      while (queue.Pop(&item)) received.push_back(item);
    });
    WaitUntil([&] { return queue.consumerWaiting(); });
    ASSERT_TRUE(queue.Push(1));
    ASSERT_TRUE(queue.Push(2));
    switch (c.last) {
      case Last::kEnd:
        queue.EndOfStream();
        break;
      case Last::kFailure:
        queue.Close(kCantReadFile);
        // Only the first failure code is kept; the later Close calls change nothing.
        queue.Close(kCantWriteFile);  // the first failure stays
        queue.Close();
        break;
      case Last::kStop:
        queue.Stop();
        break;
    }
    consumer.Join();
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
    // Only EndOfStream marks the stream ended; a stop leaves the failure at kOk.
    EXPECT_EQ(queue.ended(), c.ended);
    EXPECT_EQ(queue.failure(), c.failure);
  }
}

// At capacity 2 with both places taken, Stop wakes the producer with WaitForRoom false. Push then
// refuses and leaves the unique_ptr with its caller instead of moving from it.
TEST(BoundedQueue, AStopWakesAProducerAtTheBoundAndRefusesItsItems) {
  BoundedQueue<std::unique_ptr<int>> queue(2);
  ASSERT_TRUE(queue.Push(std::make_unique<int>(1)));
  ASSERT_TRUE(queue.Push(std::make_unique<int>(2)));
  bool room = true;
  platform::Thread producer = platform::StartThread([&] { room = queue.WaitForRoom(); });
  WaitUntil([&] { return queue.producerWaiting(); });
  queue.Stop();
  producer.Join();
  EXPECT_FALSE(room);
  EXPECT_TRUE(queue.stopped());
  auto refused = std::make_unique<int>(3);
  EXPECT_FALSE(queue.Push(std::move(refused)));
  ASSERT_NE(refused, nullptr) << "a refused item stays with the producer";
  EXPECT_EQ(*refused, 3);
  // What was queued before the stop can still be taken.
  std::unique_ptr<int> item;
  ASSERT_TRUE(queue.Pop(&item));
  EXPECT_EQ(*item, 1);
  ASSERT_TRUE(queue.Pop(&item));
  EXPECT_EQ(*item, 2);
  EXPECT_FALSE(queue.Pop(&item));
  // A new run starts empty and open.
  queue.Reset(4);
  EXPECT_FALSE(queue.stopped());
  EXPECT_EQ(queue.capacity(), 4u);
  // After Reset the empty queue has room at once.
  EXPECT_TRUE(queue.WaitForRoom());
}

// Drain hands the queued items to the callback in order and empties the queue, which wakes the
// producer waiting at the bound, so room is true after the join.
TEST(BoundedQueue, DrainingHandsOverTheItemsInOrderAndMakesRoom) {
  BoundedQueue<int> queue(3);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.Push(int{i}));
  bool room = false;
  platform::Thread producer = platform::StartThread([&] { room = queue.WaitForRoom(); });
  WaitUntil([&] { return queue.producerWaiting(); });
  std::vector<int> drained;
  queue.Drain([&](int item) { drained.push_back(item); });
  producer.Join();
  EXPECT_TRUE(room);
  EXPECT_EQ(drained, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
}  // namespace audio
