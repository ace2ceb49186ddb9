#include "orvik/util/io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/export.hpp"
#include "orvik/cli/logger.hpp"
#include "orvik/util/utf8.hpp"

namespace orvik {

namespace {

constexpr const char* kTarget = "orvik::util::io";

beltra::Error system_error(int err) { return beltra::Error(std::strerror(err)); }

// Writes all bytes, repeating interrupted writes; a write that accepts nothing is a failure.
beltra::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (n == 0) return beltra::Error("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return beltra::ok_status();
}

beltra::Status close_checked(int fd) {
  if (::close(fd) != 0 && errno != EINTR) return system_error(errno);
  return beltra::ok_status();
}

// The canonical absolute path of an existing file, as valid UTF-8 text.
beltra::Result<std::string> canonical_text(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return system_error(errno).context("could not canonicalize path");
  std::string text(resolved.get());
  if (find_invalid_utf8(text)) return beltra::Error("path is not valid UTF-8").context("could not canonicalize path");
  return text;
}

// A new, empty temporary file in `dir`, named after `tag`; its name is returned in `tmp_path`.
beltra::Result<int> create_temporary(std::string_view dir, std::string_view tag, std::string& tmp_path) {
  tmp_path = fmt::format("{}/.{}_{}.tmp", dir, tag, ::getpid());
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // A leftover of an earlier process with the same id: nobody else writes this name.
    if (errno == EEXIST && attempt == 0 && ::unlink(tmp_path.c_str()) == 0) continue;
    return system_error(errno);
  }
}

// Writes `path` anew through `write(fd)`: into a temporary file in `dir` (the directory of
// `path`) that is renamed over `path` once it is complete and on disk, so a failure leaves an
// earlier file of that name as it was and no temporary behind.
template <class Write>
beltra::Status replace_file(std::string_view dir, std::string_view tag, const std::string& path, Write write) {
  std::string tmp_path;
  auto fd = create_temporary(dir, tag, tmp_path);
  if (!fd) return std::move(fd).error();
  auto fail = [&](beltra::Error error) -> beltra::Status {
    ::unlink(tmp_path.c_str());
    return error;
  };
  if (beltra::Status written = write(*fd); !written) {
    ::close(*fd);
    return fail(std::move(written).error());
  }
  if (::fsync(*fd) != 0) {
    const int err = errno;
    ::close(*fd);
    return fail(system_error(err));
  }
  if (auto closed = close_checked(*fd); !closed) return fail(std::move(closed).error());
  if (::rename(tmp_path.c_str(), path.c_str()) != 0) return fail(system_error(errno));
  return beltra::ok_status();
}

beltra::Status create_parent_directory(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return beltra::ok_status();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return beltra::Error(ec.message()).context("could not create parent directory for svg file");
  return beltra::ok_status();
}

// "[IO] {kind} exported to file://{}" at `level`, when that level is enabled.
beltra::Status log_export(std::string_view kind, const std::filesystem::path& path, beltra::log::Level level) {
  if (!beltra::log::enabled(level)) return beltra::ok_status();
  auto canonical = canonical_text(path.string());
  if (!canonical) return std::move(canonical).error();
  BELTRA_LOG(level, kTarget, "[IO] {} exported to file://{}", kind, *canonical);
  return beltra::ok_status();
}

}  // namespace

std::string final_json_path(std::string_view output_dir, std::string_view instance_name) {
  return fmt::format("{}/final_{}.json", output_dir, instance_name);
}

beltra::Status export_final_json(const beltra::Solution& final_solution, const beltra::ExtSPInstance& instance,
                                 std::string_view output_dir) {
  const std::string path = final_json_path(output_dir, instance.name);
  const beltra::ExtSPOutput document{instance, beltra::export_layout(final_solution, start_instant())};

  const beltra::Status written =
      replace_file(output_dir, "final_json", path, [&](int fd) { return beltra::write_output_json(document, fd); });
  if (!written) return written;
  return log_export("json", path, beltra::log::Level::Info);
}

beltra::Status write_svg_file(const beltra::SvgNode& document, const std::filesystem::path& path,
                              beltra::log::Level level) {
  if (auto parent = create_parent_directory(path); !parent) return parent;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return system_error(errno);
  if (auto written = write_all(fd, beltra::render_svg(document)); !written) {
    ::close(fd);
    return written;
  }
  if (auto closed = close_checked(fd); !closed) return closed;
  return log_export("svg", path, level);
}

beltra::Status replace_svg_file(const beltra::SvgNode& document, const std::filesystem::path& path,
                                beltra::log::Level level) {
  if (auto parent = create_parent_directory(path); !parent) return parent;
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  const std::string text = beltra::render_svg(document);
  const beltra::Status written = replace_file(dir, "svg", path.string(), [&](int fd) { return write_all(fd, text); });
  if (!written) return written;
  return log_export("svg", path, level);
}

}  // namespace orvik
