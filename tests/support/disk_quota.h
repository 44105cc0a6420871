#pragma once
// A full disk for SQLite, in the test process: while a DiskQuota lives, every database opened with the
// default file system sees a disk of `limit` bytes. Writes that would grow the files past it fail the way
// a full disk fails them (SQLITE_FULL); shrinking and deleting files gives room back. Bytes already on
// disk when a file is opened count too. Process-wide: one quota at a time, made and dropped on one thread.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

class DiskQuota {
 public:
  explicit DiskQuota(int64_t limit) : limit_(limit) {
    real_ = sqlite3_vfs_find(nullptr);
    self() = this;
    vfs_ = *real_;
    vfs_.zName = "disk-quota";
    vfs_.pAppData = this;
    vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    vfs_.xDelete = &Delete;
    sqlite3_vfs_register(&vfs_, /*makeDflt=*/1);
  }
  ~DiskQuota() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
    self() = nullptr;
  }
  DiskQuota(const DiskQuota&) = delete;
  DiskQuota& operator=(const DiskQuota&) = delete;

  void SetLimit(int64_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
  }
  int64_t Used() {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t used = 0;
    for (const auto& [name, size] : sizes_) used += size;
    return used;
  }
  // Writes refused for want of room since the quota was made.
  int Refusals() {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusals_;
  }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string* name;
  };

  static DiskQuota*& self() {
    static DiskQuota* q = nullptr;
    return q;
  }
  static File* F(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  // Grows the file's recorded size to `end` if the quota allows it.
  bool Grow(const std::string& name, int64_t end) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t& size = sizes_[name];
    if (end <= size) return true;
    int64_t used = 0;
    for (const auto& [n, s] : sizes_) used += s;
    if (used + (end - size) > limit_) {
      ++refusals_;
      return false;
    }
    size = end;
    return true;
  }
  void SetSize(const std::string& name, int64_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    sizes_[name] = size;
  }

  static int Open(sqlite3_vfs* vfs, const char* zName, sqlite3_file* file, int flags, int* outFlags) {
    DiskQuota* q = static_cast<DiskQuota*>(vfs->pAppData);
    File* f = F(file);
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
    f->name = nullptr;
    const int rc = q->real_->xOpen(q->real_, zName, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
      file->pMethods = nullptr;
      return rc;
    }
    static int anonymous = 0;
    f->name = new std::string(zName ? zName : "(temp " + std::to_string(++anonymous) + ")");
    sqlite3_int64 size = 0;
    f->real->pMethods->xFileSize(f->real, &size);
    q->SetSize(*f->name, size);
    file->pMethods = Methods(f->real->pMethods->iVersion);
    return SQLITE_OK;
  }
  static int Delete(sqlite3_vfs* vfs, const char* zName, int syncDir) {
    DiskQuota* q = static_cast<DiskQuota*>(vfs->pAppData);
    const int rc = q->real_->xDelete(q->real_, zName, syncDir);
    if (rc == SQLITE_OK) {
      std::lock_guard<std::mutex> lock(q->mutex_);
      q->sizes_.erase(zName);
    }
    return rc;
  }

  static int Close(sqlite3_file* file) {
    File* f = F(file);
    const int rc = f->real->pMethods->xClose(f->real);
    delete f->name;
    f->name = nullptr;
    return rc;
  }
  static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    File* f = F(file);
    if (!self()->Grow(*f->name, offset + amount)) return SQLITE_FULL;
    return f->real->pMethods->xWrite(f->real, data, amount, offset);
  }
  static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
    File* f = F(file);
    const int rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK) self()->SetSize(*f->name, size);
    return rc;
  }
  static int FileControl(sqlite3_file* file, int op, void* arg) {
    // Growing a file ahead of its writes (chunk size, WAL pre-allocation) must stay within the quota.
    File* f = F(file);
    if (op == SQLITE_FCNTL_SIZE_HINT && !self()->Grow(*f->name, *static_cast<sqlite3_int64*>(arg))) return SQLITE_FULL;
    return f->real->pMethods->xFileControl(f->real, op, arg);
  }

  static const sqlite3_io_methods* Methods(int version) {
    static sqlite3_io_methods m = [] {
      sqlite3_io_methods x{};
      x.xClose = &Close;
      x.xRead = [](sqlite3_file* p, void* d, int n, sqlite3_int64 o) { return R(p)->pMethods->xRead(R(p), d, n, o); };
      x.xWrite = &Write;
      x.xTruncate = &Truncate;
      x.xSync = [](sqlite3_file* p, int flags) { return R(p)->pMethods->xSync(R(p), flags); };
      x.xFileSize = [](sqlite3_file* p, sqlite3_int64* s) { return R(p)->pMethods->xFileSize(R(p), s); };
      x.xLock = [](sqlite3_file* p, int l) { return R(p)->pMethods->xLock(R(p), l); };
      x.xUnlock = [](sqlite3_file* p, int l) { return R(p)->pMethods->xUnlock(R(p), l); };
      x.xCheckReservedLock = [](sqlite3_file* p, int* o) { return R(p)->pMethods->xCheckReservedLock(R(p), o); };
      x.xFileControl = &FileControl;
      x.xSectorSize = [](sqlite3_file* p) { return R(p)->pMethods->xSectorSize(R(p)); };
      x.xDeviceCharacteristics = [](sqlite3_file* p) { return R(p)->pMethods->xDeviceCharacteristics(R(p)); };
      x.xShmMap = [](sqlite3_file* p, int pg, int sz, int ext, void volatile** out) {
        return R(p)->pMethods->xShmMap(R(p), pg, sz, ext, out);
      };
      x.xShmLock = [](sqlite3_file* p, int o, int n, int fl) { return R(p)->pMethods->xShmLock(R(p), o, n, fl); };
      x.xShmBarrier = [](sqlite3_file* p) { R(p)->pMethods->xShmBarrier(R(p)); };
      x.xShmUnmap = [](sqlite3_file* p, int del) { return R(p)->pMethods->xShmUnmap(R(p), del); };
      // No memory-mapped reads and writes: every write goes through xWrite, where the quota is kept.
      x.xFetch = nullptr;
      x.xUnfetch = nullptr;
      return x;
    }();
    m.iVersion = std::min(version, 2);
    return &m;
  }
  static sqlite3_file* R(sqlite3_file* p) { return F(p)->real; }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  std::mutex mutex_;
  std::map<std::string, int64_t> sizes_;
  int64_t limit_ = 0;
  int refusals_ = 0;
};
