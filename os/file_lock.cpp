/*
 * Holds the parts of FileLock that are the same on every platform: construction, a destructor that
 * releases the handle, and moves that hand the handle over and leave the source at -1, so that its
 * release closes nothing.
 */
#include "os/file_lock.h"

#include <utility>

namespace quorvane::os {

FileLock::FileLock(std::intptr_t handle, Result result, std::string error)
    : m_handle(handle), m_result(result), m_error(std::move(error)) {}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_result(other.m_result), m_error(std::move(other.m_error)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock this object holds is dropped before it takes the other one's handle; the self-move
    // check keeps it from closing its own handle.
    release();
    m_handle = std::exchange(other.m_handle, -1);
    m_result = other.m_result;
    m_error = std::move(other.m_error);
  }
  return *this;
}

}  // namespace quorvane::os
