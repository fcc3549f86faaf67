/*
 * Begins a transaction on construction and ends it by commit or, failing that, by the destructor's
 * rollback.
 */
#include "music/standin/SqliteTransaction.h"

#include <sqlite3.h>

SqliteTransaction::SqliteTransaction(sqlite3 *db, Mode mode)
    : m_db(db), m_code(sqlite3_exec(db, mode == Mode::Write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr))
{
    m_open = m_code == SQLITE_OK;
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

int SqliteTransaction::commit()
{
    const int code = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    // After a failed COMMIT m_open stays true, so the destructor still rolls back.
    if (code == SQLITE_OK)
        m_open = false;
    return code;
}
