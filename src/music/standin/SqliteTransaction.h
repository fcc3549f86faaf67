#pragma once

struct sqlite3;

// A transaction on a connection that rolls back unless committed. A write transaction takes the
// library's write lock at once, so that a library held by another writer is refused up front.
class SqliteTransaction
{
public:
    enum class Mode { Read, Write };

    SqliteTransaction(sqlite3 *db, Mode mode);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // SQLITE_OK when the transaction began, else the error code.
    [[nodiscard]] int beginCode() const { return m_code; }
    int commit();

private:
    sqlite3 *m_db;
    int m_code;
    bool m_open = false;
};
