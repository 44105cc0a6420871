#pragma once
// Whole-file reads and writes that cannot be turned against the program. Only a regular file is read (a
// named pipe or a device could block or never end), its size checked first and capped. A file is written
// beside its target and renamed over it, so a failed write leaves the target as it was, and nothing that
// is not a regular file (a device, a pipe, a folder) is ever replaced or removed.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

struct FileReadResult {
  enum class Status {
    Ok,       // bytes holds the whole file
    Missing,  // no such file (for optional files: not an error)
    Failed,   // refused or unreadable; error says why
  };
  Status status = Status::Failed;
  std::string bytes;
  std::string error;  // what went wrong, naming the path, when Failed or Missing

  bool ok() const { return status == Status::Ok; }
};

// Reads the file at path whole if it is a regular file (symbolic links followed) of at most maxBytes.
// Never blocks on a pipe or device and never reads more than maxBytes + 1 bytes, even from a file that
// grows meanwhile.
FileReadResult ReadWholeFile(const std::string& path, size_t maxBytes);

// Writes bytes to path through a new file beside it (flushed to the disk, then renamed over it). Returns
// an empty text on success, else what went wrong; on failure only the new file is removed, and a target
// that exists but is not a regular file is refused. A symbolic link at path is kept: its target is
// replaced.
std::string WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace eng
