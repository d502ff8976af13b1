#include "library/checkpointer.h"

#include <sqlite3.h>

#include "library/library_file.h"

namespace quorvane::library {

Checkpointer::Checkpointer(Database& writer) : m_writer(writer) {
  // The path SQLite opened; none for a database in memory, which has no log.
  const char* file = sqlite3_db_filename(writer.handle(), "main");
  if (file == nullptr || *file == '\0') return;
  if (sqlite3_open_v2(file, &m_handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    return;
  }
  sqlite3_busy_timeout(m_handle, kBusyTimeoutMs);
  // Replaces the writer's own checkpoints: SQLite's are made by the same hook.
  sqlite3_wal_hook(writer.handle(), &Checkpointer::afterCommit, this);
  m_thread = std::thread([this] { run(); });
}

Checkpointer::~Checkpointer() {
  if (m_handle == nullptr) return;
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
  sqlite3_wal_autocheckpoint(m_writer.handle(), kPages);
  // No checkpoint at this close: the writer, closing last, makes the final one.
  sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(m_handle);
}

int Checkpointer::afterCommit(void* self, sqlite3* /*handle*/, const char* /*schema*/, int pages) {
  if (pages >= kPages) {
    auto* checkpointer = static_cast<Checkpointer*>(self);
    {
      const std::lock_guard lock(checkpointer->m_mutex);
      checkpointer->m_wanted = true;
    }
    checkpointer->m_wake.notify_one();
  }
  return SQLITE_OK;
}

void Checkpointer::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_wanted || m_stopping; });
    if (m_stopping) return;
    m_wanted = false;
    lock.unlock();
    // PASSIVE: copies what no reader still needs and never waits for the
    // writer, which keeps committing meanwhile. A checkpoint that cannot
    // finish now is done by a later one, or by the writer's close.
    sqlite3_wal_checkpoint_v2(m_handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    lock.lock();
  }
}

}  // namespace quorvane::library
