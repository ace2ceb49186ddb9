#include "orvik/optimizer/thread_pool.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orvik {

namespace {

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long a wait polls before it blocks: longer than the caller's work between two runs.
constexpr auto k_spin_time = std::chrono::microseconds(50);
// How long the caller polls for the last task of a run.
constexpr auto k_last_task_spin_time = std::chrono::microseconds(500);

// Polls `done` for up to `time`; true when it held.
template <class Done>
bool spin_until(Done done, std::chrono::microseconds time = k_spin_time) {
  if (done()) return true;
  const auto until = std::chrono::steady_clock::now() + time;
  for (unsigned i = 1;; ++i) {
    cpu_relax();
    if (done()) return true;
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
  }
}

}  // namespace

ThreadPool::ThreadPool(std::size_t n_threads, const Spawner& spawn) {
  threads_.reserve(n_threads);
  try {
    for (std::size_t k = 0; k < n_threads; ++k) {
      auto body = [this, k] { thread_main(k); };
      threads_.push_back(spawn ? spawn(body) : std::thread(body));
    }
  } catch (...) {
    // A thread left unjoined would end the program when the vector goes.
    stop_threads();
    throw;
  }
}

beltra::Result<std::unique_ptr<ThreadPool>> ThreadPool::create(std::size_t n_threads, const Spawner& spawn) {
  try {
    return std::make_unique<ThreadPool>(n_threads, spawn);
  } catch (const std::system_error& e) {
    return beltra::Error(e.code().message()).context("could not create thread pool");
  }
}

ThreadPool::~ThreadPool() { stop_threads(); }

void ThreadPool::wake_threads() {
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
}

void ThreadPool::stop_threads() {
  stopping_ = true;
  generation_.fetch_add(1, std::memory_order_release);
  wake_threads();
  for (auto& t : threads_) t.join();
}

void ThreadPool::run_raw(RawTask fn, void* ctx) {
  const auto n = static_cast<std::uint32_t>(threads_.size());
  if (n == 0) return;
  fn_ = fn;
  ctx_ = ctx;
  pending_.store(n, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  wake_threads();
  // The countdown releases the threads' writes; its acquire load of 0 takes them in. A thread
  // that leaves one task pending wakes the caller early, so it polls through the last task.
  for (;;) {
    const std::uint32_t left = pending_.load(std::memory_order_acquire);
    if (left == 0) break;
    const auto spin = left == 1 && n > 1 ? k_last_task_spin_time : k_spin_time;
    if (spin_until([&] { return pending_.load(std::memory_order_acquire) != left; }, spin)) continue;
    pending_.wait(left, std::memory_order_acquire);
  }
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void ThreadPool::thread_main(std::size_t k) {
  std::uint32_t seen = 0;
  for (;;) {
    const auto started = [&] { return generation_.load(std::memory_order_acquire) != seen; };
    // Poll, then sleep until woken by a start or ahead of one (when a run ends), then poll again.
    while (!spin_until(started)) {
      // A start bumps `wake_` after `generation_`: unless the start was seen, the wait returns.
      const std::uint32_t w = wake_.load(std::memory_order_acquire);
      if (started()) break;
      wake_.wait(w, std::memory_order_acquire);
    }
    seen = generation_.load(std::memory_order_acquire);
    if (stopping_) return;
    try {
      fn_(ctx_, k);
    } catch (...) {
      std::lock_guard lock(error_mutex_);
      if (!error_) error_ = std::current_exception();
    }
    const std::uint32_t before = pending_.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 2) pending_.notify_one();  // the end, or one task left: wake the caller early
    // The next run usually follows soon: have the sleeping threads up by then.
    if (before == 1) wake_threads();
  }
}

}  // namespace orvik
