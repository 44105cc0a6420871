#include "engine/platform/instance_lock.h"

#include <cerrno>
#include <cstring>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace eng {

InstanceLock::Result InstanceLock::Take(const std::string& path) {
#if defined(__EMSCRIPTEN__)
  // A page has its own copy of the folder in memory; the browser's storage is not a file system to lock.
  (void)path;
  return {.status = Status::Taken, .lock = std::unique_ptr<InstanceLock>(new InstanceLock(-1))};
#else
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0)
    return {.status = Status::Unavailable, .error = "cannot make the lock file " + path + ": " + std::strerror(errno)};
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return {.status = Status::Held, .error = path + " is held by another running copy"};
    return {.status = Status::Unavailable, .error = "cannot lock " + path + ": " + std::strerror(err)};
  }
  return {.status = Status::Taken, .lock = std::unique_ptr<InstanceLock>(new InstanceLock(fd))};
#endif
}

InstanceLock::~InstanceLock() {
#if !defined(__EMSCRIPTEN__)
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
#else
  (void)fd_;
#endif
}

}  // namespace eng
