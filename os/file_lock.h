#pragma once

// A lock on a file that outlives no process: the one thing both the batch
// companion and the keyword library need of the operating system beyond
// standard C++. file_lock_posix.cpp and file_lock_windows.cpp differ behind
// this header alone.

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvane::os {

// An exclusive lock on a file, held while the object lives and dropped by the
// system when the process ends in any way, a kill included (flock on Linux,
// LockFileEx on Windows). It hinders no reading, writing or removing of the
// file, in this process or another: only a second lock.
class FileLock {
 public:
  enum class Result {
    Locked,
    Busy,     // another holder has it, or had it and removed the file meanwhile
    Missing,  // lockExisting: there is no such file
    Exists,   // createLocked: the file is already there
    Failed,   // error() says why: the system's reason, after "cannot lock it: "
              // when the file opened but would not lock
  };

  // Locks the file at the path.
  [[nodiscard]] static FileLock lockExisting(const std::filesystem::path& path);
  // Makes the file, empty, where nothing is, and locks it: of two callers at
  // once exactly one makes it.
  [[nodiscard]] static FileLock createLocked(const std::filesystem::path& path);

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  [[nodiscard]] Result result() const { return m_result; }
  [[nodiscard]] const std::string& error() const { return m_error; }

 private:
  FileLock(std::intptr_t handle, Result result, std::string error);
  void release();

  std::intptr_t m_handle = -1;  // a file descriptor, or a Windows HANDLE
  Result m_result = Result::Missing;
  std::string m_error;
};

}  // namespace quorvane::os
