// The Windows side of file_lock.h: LockFileEx.

#include <windows.h>

#include <string>
#include <system_error>

#include "i18n/translate.h"
#include "os/file_lock.h"

namespace quorvane::os {
namespace {

std::string lastErrorText() {
  return std::system_category().message(static_cast<int>(::GetLastError()));
}

// The locked byte lies far past any end of file: a lock on Windows forbids
// other handles to read or write the bytes it covers, and the locked file's
// own handles must go on writing.
constexpr DWORD kLockOffsetHigh = 0x40000000;

}  // namespace

void FileLock::release() {
  // Closing the handle drops the lock.
  if (m_handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
  m_handle = -1;
}

namespace {

// Shares everything, removal included: the holder removes the file at its end
// while others may hold a handle of it to look at the lock.
HANDLE openShared(const std::filesystem::path& path, DWORD disposition) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileLock::Result lockHandle(HANDLE file, bool wait, std::string& error) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (::LockFileEx(file, flags, 0, 1, 0, &at)) return FileLock::Result::Locked;
  if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING) return FileLock::Result::Busy;
  error = i18n::_f("cannot lock it: {0}", lastErrorText());
  return FileLock::Result::Failed;
}

bool sameFile(HANDLE file, const std::filesystem::path& path) {
  const HANDLE named = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = ::GetFileInformationByHandle(file, &a) && ::GetFileInformationByHandle(named, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

}  // namespace

FileLock FileLock::lockExisting(const std::filesystem::path& path) {
  const HANDLE file = openShared(path, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return FileLock(-1, Result::Missing, {});
    // A file whose holder removed it while others still had it open cannot be
    // opened until they close it; a folder cannot be opened as a file.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED &&
        (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
      return FileLock(-1, Result::Busy, {});
    }
    ::SetLastError(error);
    return FileLock(-1, Result::Failed, lastErrorText());
  }
  FileLock lock(reinterpret_cast<std::intptr_t>(file), Result::Failed, {});
  lock.m_result = lockHandle(file, false, lock.m_error);
  // A holder that ends removes the file before it lets go: the lock is then
  // on a file that the path no longer names, and the path may name a new one.
  if (lock.m_result == Result::Locked && !sameFile(file, path)) lock.m_result = Result::Busy;
  if (lock.m_result != Result::Locked) lock.release();
  return lock;
}

FileLock FileLock::createLocked(const std::filesystem::path& path) {
  const HANDLE file = openShared(path, CREATE_NEW);
  if (file == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_EXISTS) return FileLock(-1, Result::Exists, {});
    return FileLock(-1, Result::Failed, lastErrorText());
  }
  FileLock lock(reinterpret_cast<std::intptr_t>(file), Result::Failed, {});
  // Whoever else holds a file this new (a run that looked at it a moment
  // ago) finds it empty and lets go at once: waiting for that is short.
  lock.m_result = lockHandle(file, true, lock.m_error);
  if (lock.m_result != Result::Locked) lock.release();
  return lock;
}

}  // namespace quorvane::os
