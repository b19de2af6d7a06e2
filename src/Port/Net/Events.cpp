// The session's event queue: events wait here until the scripts or the
// test driver take them, moved in at the back and out at the front.
#include <cstdio>
#include <utility>

#include "Port/Net/Endpoint.h"

namespace Net {

void EventQueue::DropOldest() {
  dataBytes_ -= events_.front().data.capacity();
  events_.pop_front();
}

void EventQueue::Queue(Event&& event) {
  if (events_.size() >= kEventLimit) {
    if (!countSaid_) {
      std::fprintf(stderr, "net: more than %zu events not polled: dropping the oldest\n", kEventLimit);
      countSaid_ = true;
    }
    DropOldest();
  }
  // Messages nobody takes hold no more than this: 4096 of 8 MiB would be 32 GiB.
  const std::size_t bytes = event.data.capacity();
  if (!events_.empty() && dataBytes_ + bytes > kEventByteLimit) {
    if (!bytesSaid_) {
      std::fprintf(stderr, "net: more than %zu bytes of events not polled: dropping the oldest\n", kEventByteLimit);
      bytesSaid_ = true;
    }
    while (!events_.empty() && dataBytes_ + bytes > kEventByteLimit) DropOldest();
  }
  dataBytes_ += bytes;
  events_.push_back(std::move(event));
}

void EventQueue::Push(int kind, int peer, std::string text) {
  Event event;
  event.kind = kind;
  event.peer = peer;
  event.text = std::move(text);
  Queue(std::move(event));
}

bool EventQueue::Pop(Event& event) {
  if (events_.empty()) return false;
  dataBytes_ -= events_.front().data.capacity();
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

void EventQueue::Clear() {
  events_.clear();
  dataBytes_ = 0;
}

}  // namespace Net
