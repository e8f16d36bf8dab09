#pragma once

#include <QString>

#include <atomic>
#include <stop_token>
#include <thread>

struct sqlite3;

// Checkpoints an SQLite file's write-ahead log on a thread and a connection of their own. A
// checkpoint copies the log into the database file and syncs both to disk, which takes
// milliseconds; taken by the writer, as SQLite does by itself, it holds up every
// transaction waiting behind the writer's. Here commits go on while the log is copied: a
// commit wakes the thread each time the log has grown by kFrames frames. Under steady
// writes the thread never copies the very last frames, and only a writer finding the whole
// log copied starts it again from its beginning: at kWriterFrames the writer checkpoints
// itself (a short one, most frames being copied already) and the log restarts.
class TWalCheckpointer
{
public:
    static constexpr int kFrames = 1000; // SQLite's own threshold
    static constexpr int kWriterFrames = 16 * kFrames;

    TWalCheckpointer() = default;
    TWalCheckpointer(const TWalCheckpointer &) = delete;
    TWalCheckpointer &operator=(const TWalCheckpointer &) = delete;
    ~TWalCheckpointer();

    // Takes over the checkpoints of `writer`, a connection to the file `path` in WAL mode;
    // false when the thread's connection cannot be opened (the writer then keeps
    // checkpointing itself).
    bool start(sqlite3 *writer, const QString &path);
    // The writer checkpoints itself again; the thread ends and its connection closes. Called
    // before the writer closes.
    void stop();

private:
    // After each commit, on the writer's thread: `frames` are in the log.
    static int committed(void *self, sqlite3 *writer, const char *name, int frames);
    void run(const std::stop_token &stop);

    sqlite3 *m_db = nullptr;
    sqlite3 *m_writer = nullptr;
    int m_askedAt = 0; // the log's frames when a checkpoint was last asked for (writer's thread)
    std::atomic<bool> m_wanted{false};
    std::jthread m_thread;
};
