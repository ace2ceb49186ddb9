#pragma once
// Runs the built orvik-cli as a separate process in a given working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace orvik::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// This process's environment without the variable `name`.
inline std::vector<std::string> environment_without(std::string_view name) {
  std::vector<std::string> env;
  const std::string prefix = std::string(name) + "=";
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, prefix.size()) != prefix) env.emplace_back(*e);
  }
  return env;
}

// A fresh directory under the system's temporary directory, named after `prefix`, removed with
// everything in it at the end of its scope.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

struct CliRun {
  int exit_status = -1;  // 128 + the signal number when a signal ended it
  std::string stdout_text;
  std::string stderr_text;
};

// Runs orvik-cli (or `program`, a copy of it) in `dir` with exactly the environment `env`.
// `while_running`, when given, is called with the child's pid once the child has started.
// `in_child`, when given, runs in the forked child just before the program is started (limits,
// user id); when it returns false the child ends with status 126. 127: it could not be started.
inline CliRun run_cli(const std::filesystem::path& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::function<void(pid_t)>& while_running = {},
                      const std::function<bool()>& in_child = {}, const std::string& program = ORVIK_CLI_PATH) {
  const std::filesystem::path out = dir / "cli.stdout";
  const std::filesystem::path err = dir / "cli.stderr";
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s = env;
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (in_child && !in_child()) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  CliRun run;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (while_running) while_running(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.stdout_text = read_file(out);
  run.stderr_text = read_file(err);
  return run;
}

}  // namespace orvik::testing
