#pragma once

// Owners of the GDI and user handles the window makes for itself: each
// releases its handle when it goes, never twice.

#include <windows.h>

#include <utility>

namespace quorvane {

template <typename Handle, typename Release>
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(Handle handle) : m_handle(handle) {}
  ~OwnedHandle() {
    if (m_handle != nullptr) Release{}(m_handle);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      if (m_handle != nullptr) Release{}(m_handle);
      m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
  }

  [[nodiscard]] Handle get() const { return m_handle; }

 private:
  Handle m_handle = nullptr;
};

struct FontRelease {
  void operator()(HFONT font) const { DeleteObject(font); }
};
struct IconRelease {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};

using OwnedFont = OwnedHandle<HFONT, FontRelease>;
using OwnedIcon = OwnedHandle<HICON, IconRelease>;

}  // namespace quorvane
