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
#include <optional>
#include <random>
#include <system_error>
#include <utility>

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

// An open descriptor, closed when the owner goes out of scope unless it was closed with `close`.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  beltra::Status close() { return close_checked(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// A complete file under a temporary name beside its final name. Renaming it over the final name
// commits it; a file that is dropped uncommitted is removed, on every path out of the writer.
class StagedFile {
 public:
  StagedFile(std::string tmp_path, std::string final_path)
      : tmp_path_(std::move(tmp_path)), final_path_(std::move(final_path)) {}
  StagedFile(StagedFile&& other) noexcept
      : tmp_path_(std::exchange(other.tmp_path_, std::string())), final_path_(std::move(other.final_path_)) {}
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile() {
    if (!tmp_path_.empty()) ::unlink(tmp_path_.c_str());
  }

  beltra::Status commit() {
    if (::rename(tmp_path_.c_str(), final_path_.c_str()) != 0) return system_error(errno);
    tmp_path_.clear();
    return beltra::ok_status();
  }

 private:
  std::string tmp_path_;  // empty once committed
  std::string final_path_;
};

// 64 bits from the system's random source, as 16 hex digits.
std::string random_tag() {
  std::random_device source;
  const std::uint64_t bits = (std::uint64_t(source()) << 32) ^ source();
  return fmt::format("{:016x}", bits);
}

// Writes the file `path` (in the directory `dir`) through `write(fd)` into a new temporary file
// in `dir`, with a name of its own (a random part, created exclusively, so that no other writer's
// file is ever reused or removed), flushed to disk and closed. Nothing is left behind on failure.
template <class Write>
beltra::Result<StagedFile> stage_file(std::string_view dir, std::string_view tag, const std::string& path,
                                      Write write) {
  constexpr int kAttempts = 16;
  for (int attempt = 0;; ++attempt) {
    std::string tmp_path = fmt::format("{}/.{}_{}.tmp", dir, tag, random_tag());
    const int fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST && attempt + 1 < kAttempts) continue;
      return system_error(errno);
    }
    Descriptor file(fd);
    StagedFile staged(std::move(tmp_path), path);
    if (beltra::Status written = write(file.get()); !written) return std::move(written).error();
    if (::fsync(file.get()) != 0) return system_error(errno);
    if (auto closed = file.close(); !closed) return std::move(closed).error();
    return staged;
  }
}

// Makes the renames in `dir` durable. A file system that cannot sync a directory has nothing
// more to do.
beltra::Status sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error(errno);
  Descriptor directory(fd);
  if (::fsync(directory.get()) != 0 && errno != EINVAL) return system_error(errno);
  return directory.close();
}

std::string directory_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path().string() : std::string(".");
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
  return export_final_files(std::nullopt, final_solution, instance, output_dir);
}

beltra::Status export_final_files(const std::optional<FinalDrawing>& drawing, const beltra::Solution& final_solution,
                                  const beltra::ExtSPInstance& instance, std::string_view output_dir) {
  // Both files are complete on disk before either replaces its earlier version.
  std::optional<StagedFile> staged_svg;
  if (drawing) {
    auto svg = [&]() -> beltra::Result<StagedFile> {
      if (auto parent = create_parent_directory(drawing->path); !parent) return std::move(parent).error();
      const std::string text = beltra::render_svg(drawing->document);
      return stage_file(directory_of(drawing->path), "svg", drawing->path.string(),
                        [&](int fd) { return write_all(fd, text); });
    }();
    if (!svg) return std::move(svg).error().context("failed to write final svg");
    staged_svg.emplace(std::move(svg).value());
  }

  const std::string json_path = final_json_path(output_dir, instance.name);
  const beltra::ExtSPOutput document{instance, beltra::export_layout(final_solution, start_instant())};
  auto json = stage_file(output_dir, "final_json", json_path,
                         [&](int fd) { return beltra::write_output_json(document, fd); });
  if (!json) return std::move(json).error();

  // The drawing first, the document last: once the new document is in place, so is its drawing.
  // Only a rename of the document itself that fails (both lie in one directory) leaves the new
  // drawing beside the earlier document.
  if (staged_svg) {
    if (auto renamed = staged_svg->commit(); !renamed)
      return std::move(renamed).error().context("failed to write final svg");
  }
  if (auto renamed = json->commit(); !renamed) return renamed;
  const std::string json_dir(output_dir);
  if (drawing && directory_of(drawing->path) != json_dir) {
    if (auto synced = sync_directory(directory_of(drawing->path)); !synced) return synced;
  }
  if (auto synced = sync_directory(json_dir); !synced) return synced;

  if (drawing) {
    if (auto logged = log_export("svg", drawing->path, beltra::log::Level::Info); !logged) return logged;
  }
  return log_export("json", json_path, beltra::log::Level::Info);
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

}  // namespace orvik
