#pragma once
// A fixed pool of threads for one parallel loop shape: every run hands thread k the task index k,
// for k = 0 .. size() - 1, and returns once all of them are done. The separator uses one pool per
// separator, with one thread per worker, so no thread is shared with any other pool.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace orvik {

class ThreadPool {
 public:
  // Starts exactly n_threads threads. A thread that cannot be started stops the program with the
  // system's message.
  explicit ThreadPool(std::size_t n_threads);
  ~ThreadPool();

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

  std::mutex mutex_;
  std::condition_variable start_cv_;
  std::condition_variable done_cv_;
  std::uint64_t generation_ = 0;
  std::size_t pending_ = 0;
  bool stopping_ = false;
  RawTask fn_ = nullptr;
  void* ctx_ = nullptr;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace orvik
