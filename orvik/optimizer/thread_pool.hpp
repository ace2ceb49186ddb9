#pragma once
// A fixed pool of threads for one parallel loop shape: every run hands thread k the task index k,
// for k = 0 .. size() - 1, and returns once all of them are done. A run has one pool for its
// separators, one thread per worker, used by one separator at a time.
//
// Runs follow each other closely (the separator's iterations), and waking a sleeping thread
// costs far more than the caller's work between two runs. So every wait polls for a while
// before it blocks, and sleepers are woken ahead of time: the threads when a run ends (the next
// one usually starts soon), the caller when only one task is left.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "beltra/util/error.hpp"

namespace orvik {

class ThreadPool {
 public:
  // Starts a thread running `body`, or throws std::system_error when none can be started. Empty:
  // std::thread itself.
  using Spawner = std::function<std::thread(std::function<void()> body)>;

  // Starts exactly n_threads threads. When one cannot be started, the threads already running are
  // stopped and joined and the spawner's exception is rethrown.
  explicit ThreadPool(std::size_t n_threads, const Spawner& spawn = {});
  ~ThreadPool();

  // The same, with a thread that cannot be started turned into the error "could not create
  // thread pool", caused by the system's message.
  static beltra::Result<std::unique_ptr<ThreadPool>> create(std::size_t n_threads, const Spawner& spawn = {});

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  std::size_t size() const { return threads_.size(); }

  // Calls task(k) on thread k for every thread and waits for all calls. The task must not run
  // this pool again. An exception thrown by a call is rethrown here after all calls have ended.
  template <class F>
  void run_each(F&& task) {
    using Fn = std::remove_reference_t<F>;
    run_raw([](void* ctx, std::size_t k) { (*static_cast<Fn*>(ctx))(k); },
            const_cast<void*>(static_cast<const void*>(&task)));
  }

 private:
  using RawTask = void (*)(void*, std::size_t);
  void run_raw(RawTask fn, void* ctx);
  void thread_main(std::size_t k);
  void wake_threads();
  void stop_threads();

  // Written by the caller before it bumps `generation_`; read by the threads once they see it.
  RawTask fn_ = nullptr;
  void* ctx_ = nullptr;
  bool stopping_ = false;
  // Bumped to start a run (and to stop).
  alignas(64) std::atomic<std::uint32_t> generation_{0};
  // Bumped with every start and when a run ends; sleeping threads wait on it.
  alignas(64) std::atomic<std::uint32_t> wake_{0};
  // Tasks of the current run not yet done.
  alignas(64) std::atomic<std::uint32_t> pending_{0};
  alignas(64) std::mutex error_mutex_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace orvik
