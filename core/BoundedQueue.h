// A queue between one producer thread and one consumer thread, with a bound
// on how far the producer runs ahead. Each side that has to wait sleeps
// until half the queue has moved (half of it free for the producer, half of
// it filled for the consumer), so the threads trade items in batches
// instead of waking each other for every one. It also carries the end of
// the stream, the producer's failure, and a stop asked by either side.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

#include "core/ResultCode.h"

namespace audio {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity = 1) { Reset(capacity); }
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // For a new run, while neither side is inside: drops what is queued,
  // clears the end, the failure and the stop, and sets the bound.
  void Reset(size_t capacity) {
    std::lock_guard<std::mutex> guard(lock_);
    items_.clear();
    capacity_ = std::max<size_t>(capacity, 1);
    ended_ = false;
    closed_ = false;
    stopped_ = false;
    failure_ = kOk;
  }

  size_t capacity() const {
    std::lock_guard<std::mutex> guard(lock_);
    return capacity_;
  }
  size_t size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return items_.size();
  }
  // Whether a side sleeps in WaitForRoom or Pop now (for tests).
  bool producerWaiting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return producerWaiting_;
  }
  bool consumerWaiting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return consumerWaiting_;
  }

  // Producer: returns at once while the queue is below its bound; at the
  // bound, waits until half of it is free. False once stopped.
  bool WaitForRoom() {
    std::unique_lock<std::mutex> guard(lock_);
    if (items_.size() >= capacity_ && !stopped_) {
      producerWaiting_ = true;
      room_.wait(guard, [this] { return stopped_ || items_.size() <= capacity_ / 2; });
      producerWaiting_ = false;
    }
    return !stopped_;
  }

  // Producer: queues `item` without waiting, even past the bound (a
  // producer may make several items per step once it found room). False,
  // with `item` left as it was, once stopped.
  bool Push(T&& item) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopped_) return false;
      items_.push_back(std::move(item));
      wake = consumerWaiting_ && items_.size() >= Batch();
    }
    if (wake) itemsReady_.notify_one();
    return true;
  }

  // Producer: the items queued are the whole stream.
  void EndOfStream() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ended_ = true;
      closed_ = true;
    }
    itemsReady_.notify_all();
  }

  // Producer: no item follows, because the producer ended, stopped or
  // failed with `failure` (the first failure is kept).
  void Close(ResultCode failure = kOk) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      closed_ = true;
      if (Failed(failure) && Succeeded(failure_)) failure_ = failure;
    }
    itemsReady_.notify_all();
  }

  // Consumer: the oldest item into `*item`. When the queue ran empty, waits
  // for half a queue of items or for the producer to close it. False when
  // it is empty and closed or stopped.
  bool Pop(T* item) {
    bool wake = false;
    {
      std::unique_lock<std::mutex> guard(lock_);
      if (items_.empty() && !closed_ && !stopped_) {
        consumerWaiting_ = true;
        itemsReady_.wait(guard, [this] { return items_.size() >= Batch() || closed_ || stopped_; });
        consumerWaiting_ = false;
      }
      if (items_.empty()) return false;
      *item = std::move(items_.front());
      items_.pop_front();
      wake = producerWaiting_ && items_.size() <= capacity_ / 2;
    }
    if (wake) room_.notify_one();
    return true;
  }

  // Consumer, once Pop said no more: whether the stream ended, and the
  // producer's failure (kOk if none).
  bool ended() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ended_;
  }
  ResultCode failure() const {
    std::lock_guard<std::mutex> guard(lock_);
    return failure_;
  }

  // Either side: ends the run; whichever side waits returns at once, and the
  // producer's WaitForRoom and Push fail from now on. What is queued can
  // still be popped.
  void Stop() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopped_ = true;
    }
    room_.notify_all();
    itemsReady_.notify_all();
  }
  bool stopped() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stopped_;
  }

  // Takes every queued item out, oldest first, handing each to `take` (which
  // must not use the queue); a waiting producer then has room.
  template <typename Take>
  void Drain(Take&& take) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      while (!items_.empty()) {
        take(std::move(items_.front()));
        items_.pop_front();
      }
    }
    room_.notify_all();
  }

 private:
  // What a waiting consumer waits for.
  size_t Batch() const { return std::max<size_t>(capacity_ / 2, 1); }

  mutable std::mutex lock_;
  std::condition_variable room_;
  std::condition_variable itemsReady_;
  std::deque<T> items_;
  size_t capacity_ = 1;
  bool ended_ = false;
  bool closed_ = false;
  bool stopped_ = false;
  bool producerWaiting_ = false;
  bool consumerWaiting_ = false;
  ResultCode failure_ = kOk;
};

}  // namespace audio
