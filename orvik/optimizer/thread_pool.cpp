#include "orvik/optimizer/thread_pool.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "beltra/util/invariant.hpp"

namespace orvik {

ThreadPool::ThreadPool(std::size_t n_threads) {
  threads_.reserve(n_threads);
  try {
    for (std::size_t k = 0; k < n_threads; ++k) threads_.emplace_back([this, k] { thread_main(k); });
  } catch (const std::system_error& e) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    start_cv_.notify_all();
    for (auto& t : threads_) t.join();
    beltra::invariant_failure(fmt::format("could not create thread pool: {}", e.what()));
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  start_cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::run_raw(RawTask fn, void* ctx) {
  if (threads_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    fn_ = fn;
    ctx_ = ctx;
    pending_ = threads_.size();
    error_ = nullptr;
    ++generation_;
  }
  start_cv_.notify_all();
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [this] { return pending_ == 0; });
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void ThreadPool::thread_main(std::size_t k) {
  std::uint64_t seen = 0;
  for (;;) {
    RawTask fn;
    void* ctx;
    {
      std::unique_lock lock(mutex_);
      start_cv_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      fn = fn_;
      ctx = ctx_;
    }
    std::exception_ptr error;
    try {
      fn(ctx, k);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    if (error && !error_) error_ = error;
    if (--pending_ == 0) done_cv_.notify_one();
  }
}

}  // namespace orvik
