#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// A run whose standard output is a pipe nobody reads (the reader quit, as with `| head`) still
// completes and writes its result.
TEST(ClosedStdout, RunCompletesAndWritesResult) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orvik_closed_stdout_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(ORVIK_SOURCE_DIR) / "examples/example.json", dir / "example.json");

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // no reader at all
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(fds[1], 1);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::setenv("ORVIK_KROKY_NA_S", "20", 1);
    const char* argv[] = {ORVIK_CLI_PATH, "-i", "example.json", "-t", "1", "-s", "3", nullptr};
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(dir / "output/final_example.json"));
  EXPECT_TRUE(fs::exists(dir / "output/final_example.svg"));
  fs::remove_all(dir);
}

}  // namespace
