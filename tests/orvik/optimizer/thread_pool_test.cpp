#include "orvik/optimizer/thread_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace orvik {
namespace {

TEST(ThreadPool, EveryIndexRunsOnceOnItsOwnThreadInEveryRun) {
  ThreadPool pool(4);
  ASSERT_EQ(pool.size(), 4u);
  std::vector<std::thread::id> first(4);
  for (int run = 0; run < 200; ++run) {
    std::vector<int> hits(4, 0);
    std::vector<std::thread::id> ids(4);
    pool.run_each([&](std::size_t k) {
      ++hits[k];
      ids[k] = std::this_thread::get_id();
    });
    EXPECT_EQ(hits, std::vector<int>(4, 1));
    if (run == 0) {
      first = ids;
      EXPECT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), 4u);
      EXPECT_FALSE(std::set<std::thread::id>(ids.begin(), ids.end()).contains(std::this_thread::get_id()));
    }
    EXPECT_EQ(ids, first);  // thread k always serves index k
  }
}

// Runs after idle gaps long enough for every thread to block, and runs whose tasks end far apart
// (the caller is woken early and then again), each complete: no wake-up is lost on either side.
TEST(ThreadPool, RunsCompleteAfterIdleGapsAndWithUnevenTasks) {
  for (std::size_t n : {1u, 2u, 5u}) {
    SCOPED_TRACE(n);
    ThreadPool pool(n);
    std::vector<int> hits(n, 0);
    for (int run = 0; run < 40; ++run) {
      if (run % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      pool.run_each([&](std::size_t k) {
        if (run % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(200 * (k + 1) * (k + 1)));
        ++hits[k];
      });
      for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(hits[k], run + 1);
    }
  }
}

TEST(ThreadPool, ExceptionOfATaskIsRethrownAfterAllTasksEnded) {
  ThreadPool pool(3);
  std::atomic<int> done{0};
  EXPECT_THROW(pool.run_each([&](std::size_t k) {
    if (k == 1) throw std::runtime_error("boom");
    ++done;
  }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 2);
  // The pool stays usable.
  pool.run_each([&](std::size_t) { ++done; });
  EXPECT_EQ(done.load(), 5);
}

// The third thread cannot be started: the pool is the system's error, and the two threads that
// did start have been joined before it is returned.
TEST(ThreadPool, AThreadThatCannotStartIsAnErrorAndTheStartedOnesAreJoined) {
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  const ThreadPool::Spawner spawn = [&](std::function<void()> body) {
    if (started == 2) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++started;
    return std::thread([&ended, body = std::move(body)] {
      body();
      ++ended;
    });
  };
  auto pool = ThreadPool::create(5, spawn);
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error().chain(),
            (std::vector<std::string>{"could not create thread pool", "Resource temporarily unavailable"}));
  EXPECT_EQ(ended.load(), 2);

  auto fine = ThreadPool::create(2);
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ((*fine)->size(), 2u);
}

}  // namespace
}  // namespace orvik
