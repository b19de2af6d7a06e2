#pragma once
// The result of a pool task that yields a std::shared_ptr, kept by the one
// thread that made this object. Reading it from any other thread is a
// programming error and throws.

#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

class SharedPtrFutureInvalidThreadAccessException : public std::logic_error {
 public:
  SharedPtrFutureInvalidThreadAccessException();
  ~SharedPtrFutureInvalidThreadAccessException() override;
};

template <class T>
class SharedPtrFuture {
 public:
  SharedPtrFuture() : owner_(std::this_thread::get_id()) {}
  // Any thread; never waits for a task in flight (it finishes into a state
  // nobody reads).
  ~SharedPtrFuture() = default;
  SharedPtrFuture(const SharedPtrFuture&) = delete;
  SharedPtrFuture& operator=(const SharedPtrFuture&) = delete;

  // Claims a result still pending, then keeps `future` as the pending one.
  // When that claim throws, `future` is left with the caller.
  void Set(std::future<std::shared_ptr<T>>&& future) {
    CheckOwner();
    if (pending_.valid()) Claim();
    pending_ = std::move(future);
  }

  // True when nothing was pending. Otherwise waits for the result, keeps it
  // in place of the previous one and answers false. A task that threw
  // raises its exception here; that result is then gone and the previous
  // value stays.
  bool Claim() {
    CheckOwner();
    if (!pending_.valid()) return true;
    std::shared_ptr<T> result = pending_.get();  // leaves pending_ empty, also when it throws
    value_ = std::move(result);
    return false;
  }

  // Claims, then answers the kept result (null when there is none).
  T* Get() {
    Claim();
    return value_.get();
  }

 private:
  void CheckOwner() const {
    if (std::this_thread::get_id() != owner_) throw SharedPtrFutureInvalidThreadAccessException();
  }

  // Destroyed in reverse order: the pending state first, then the value.
  std::shared_ptr<T> value_;
  std::future<std::shared_ptr<T>> pending_;
  std::thread::id owner_;
};
