#include "engine/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace eng {

FileReadResult ReadWholeFile(const std::string& path, size_t maxBytes) {
  FileReadResult r;
  auto fail = [&](FileReadResult::Status status, const std::string& what) {
    r.status = status;
    r.bytes.clear();
    r.error = what;
    return r;
  };
  // Non-blocking, so opening a named pipe with no writer returns at once; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    return fail(err == ENOENT ? FileReadResult::Status::Missing : FileReadResult::Status::Failed,
                "cannot open " + path + ": " + std::strerror(err));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail(FileReadResult::Status::Failed, "cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(FileReadResult::Status::Failed, path + " is not a regular file");
  if (st.st_size < 0 || uint64_t(st.st_size) > maxBytes)
    return fail(FileReadResult::Status::Failed, path + " is " + std::to_string(st.st_size) + " bytes, more than the " +
                                                    std::to_string(maxBytes) + " allowed");
  r.bytes.resize(size_t(st.st_size));
  size_t have = 0;
  for (;;) {
    // One byte of room past the limit shows a file that grew beyond it since it was measured.
    if (have == r.bytes.size()) {
      if (have > maxBytes)
        return fail(FileReadResult::Status::Failed, path + " grew past " + std::to_string(maxBytes) + " bytes");
      r.bytes.resize(std::min(maxBytes + 1, have + 4096));
    }
    const ssize_t n = ::read(fd, r.bytes.data() + have, r.bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(FileReadResult::Status::Failed, "cannot read " + path + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    have += size_t(n);
  }
  if (have > maxBytes)
    return fail(FileReadResult::Status::Failed, path + " grew past " + std::to_string(maxBytes) + " bytes");
  r.bytes.resize(have);
  r.status = FileReadResult::Status::Ok;
  return r;
}

std::string WriteFileReplacing(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path);
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    target = fs::weakly_canonical(target, ec);
    if (ec) return path + ": cannot follow the link: " + ec.message();
  }
  const fs::file_status st = fs::status(target, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return path + ": exists and is not a regular file; not replaced";
  if (target.filename().empty()) return path + ": not a file name";

  // A name of our own in the same folder (so the rename stays on one file system), made with O_EXCL so
  // that nothing already there is ever opened, truncated or removed.
  static int counter = 0;
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".tmp-" +
                                                std::to_string(::getpid()) + "-" + std::to_string(++counter));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return path + ": cannot create a file beside it: " + std::strerror(errno);
  auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(temp.c_str());  // ours: made above
    return path + ": " + why + "; left as it was";
  };
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon(std::string("writing failed: ") + std::strerror(n < 0 ? errno : EIO));
    done += size_t(n);
  }
  // On the disk before the rename, so a crash never leaves an empty or partial file under the name.
  if (::fsync(fd) != 0) return abandon(std::string("flushing failed: ") + std::strerror(errno));
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    return path + ": closing failed: " + std::strerror(errno) + "; left as it was";
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return path + ": cannot replace it: " + std::strerror(err);
  }
  return {};
}

}  // namespace eng
