#pragma once
// One running copy of the game per data folder. Each copy keeps the player's record in memory and writes
// it back whole, so two copies on one folder would each overwrite the other's coins; the second copy is
// told the folder is taken instead. The lock is the operating system's (flock on a file in the folder):
// it goes with the process, so a copy that crashed or was killed leaves nothing behind to clean up.
#include <memory>
#include <string>

namespace eng {

class InstanceLock {
 public:
  enum class Status {
    Taken,       // this process holds the folder until the lock is destroyed
    Held,        // another process (or another lock in this one) holds it
    Unavailable  // no lock file could be made (a read-only or missing folder): nothing to guard
  };
  struct Result {
    Status status = Status::Unavailable;
    std::unique_ptr<InstanceLock> lock;  // set when Taken
    std::string error;                   // what went wrong, naming the file, when not Taken
  };

  // Takes the lock file at path (created when missing) without waiting.
  static Result Take(const std::string& path);

  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace eng
