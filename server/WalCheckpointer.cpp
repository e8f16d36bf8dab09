#include "WalCheckpointer.h"

#include <sqlite3.h>

TWalCheckpointer::~TWalCheckpointer()
{
    stop();
}

bool TWalCheckpointer::start(sqlite3 *writer, const QString &path)
{
    // A connection knows the file is in WAL mode (and checkpoints it) once it has read it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
            != SQLITE_OK
        || sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_writer = writer;
    sqlite3_wal_hook(writer, &TWalCheckpointer::committed, this);
    m_thread = std::jthread([this](const std::stop_token &stop) { run(stop); });
    return true;
}

void TWalCheckpointer::stop()
{
    if (m_writer)
        sqlite3_wal_autocheckpoint(m_writer, kFrames);
    m_writer = nullptr;
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_wanted = true;
        m_wanted.notify_one();
        m_thread.join();
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

int TWalCheckpointer::committed(void *self, sqlite3 *writer, const char *name, int frames)
{
    auto *checkpointer = static_cast<TWalCheckpointer *>(self);
    if (frames < checkpointer->m_askedAt)
        checkpointer->m_askedAt = 0; // the log was restarted
    if (frames >= kWriterFrames) {
        sqlite3_wal_checkpoint_v2(writer, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= checkpointer->m_askedAt + kFrames) {
        checkpointer->m_askedAt = frames;
        checkpointer->m_wanted = true;
        checkpointer->m_wanted.notify_one();
    }
    return SQLITE_OK;
}

void TWalCheckpointer::run(const std::stop_token &stop)
{
    for (;;) {
        m_wanted.wait(false);
        if (stop.stop_requested())
            return;
        // Cleared first: a commit asking meanwhile gets another checkpoint after this one.
        m_wanted = false;
        // Passive: frames that a reader still needs stay for the next one.
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}
