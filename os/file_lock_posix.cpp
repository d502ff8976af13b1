// The POSIX side of file_lock.h: flock.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "i18n/translate.h"
#include "os/file_lock.h"

namespace quorvane::os {

void FileLock::release() {
  // Closing the descriptor drops the lock.
  if (m_handle >= 0) close(static_cast<int>(m_handle));
  m_handle = -1;
}

namespace {

// flock on an open descriptor; the lock belongs to the open file, so other
// descriptors of the same file (the record's own) neither hold nor lose it.
FileLock::Result lockDescriptor(int fd, bool wait, std::string& error) {
  while (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return FileLock::Result::Busy;
    error = i18n::_f("cannot lock it: {0}", std::strerror(errno));
    return FileLock::Result::Failed;
  }
  return FileLock::Result::Locked;
}

}  // namespace

FileLock FileLock::lockExisting(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileLock(-1, Result::Missing, {});
    return FileLock(-1, Result::Failed, std::strerror(errno));
  }
  FileLock lock(fd, Result::Failed, {});
  lock.m_result = lockDescriptor(fd, false, lock.m_error);
  if (lock.m_result != Result::Locked) {
    lock.release();
    return lock;
  }
  // A holder that ends removes the file before it lets go: the lock is then
  // on a file that the path no longer names, and the path may name a new one.
  struct stat locked {};
  struct stat named {};
  if (fstat(fd, &locked) != 0 || stat(path.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
      locked.st_ino != named.st_ino) {
    lock.release();
    lock.m_result = Result::Busy;
  }
  return lock;
}

FileLock FileLock::createLocked(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return FileLock(-1, Result::Exists, {});
    return FileLock(-1, Result::Failed, std::strerror(errno));
  }
  FileLock lock(fd, Result::Failed, {});
  // Whoever else holds a file this new (a run that looked at it a moment
  // ago) finds it empty and lets go at once: waiting for that is short.
  lock.m_result = lockDescriptor(fd, true, lock.m_error);
  if (lock.m_result != Result::Locked) lock.release();
  return lock;
}

}  // namespace quorvane::os
