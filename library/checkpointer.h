#pragma once

// Moves a mining connection's write-ahead log into the main file on a thread
// of its own. SQLite does that inside a commit every thousand pages, and the
// copy ends with two syncs (the log, then the file): on a busy disk each
// costs milliseconds, and a miner that commits before every request would
// wait for them between two requests. Here the commit only signals; another
// connection does the copy while the miner goes on. A kill at any moment is
// harmless: a checkpoint can be cut anywhere and the log stays whole.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "library/sqlite.h"

namespace quorvane::library {

class Checkpointer {
 public:
  // Takes over `writer`'s checkpoints until destroyed. When a second
  // connection cannot be had, `writer` keeps checkpointing itself.
  explicit Checkpointer(Database& writer);
  // Waits for the checkpoint under way; the writer checkpoints itself again.
  ~Checkpointer();
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // The log's size, in pages, that asks for a checkpoint (SQLite's default).
  static constexpr int kPages = 1000;

 private:
  static int afterCommit(void* self, sqlite3* handle, const char* schema, int pages);
  void run();

  Database& m_writer;
  sqlite3* m_handle = nullptr;  // the checkpointing connection
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_wanted = false;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace quorvane::library
