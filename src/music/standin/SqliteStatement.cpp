/*
 * Wraps the life of one SQLite statement: prepare, bind, step, read columns, and reset for another
 * run. The constructor keeps the prepare result instead of throwing, so a caller checks it before
 * binding. Column reads refer to the row that the last step returned.
 */
#include "music/standin/SqliteStatement.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    m_prepareCode = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    // After a failed prepare the pointer is null, which isValid and step rely on.
    if (m_prepareCode != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is gone when this method returns.
    // A null QString is bound as empty text, not as NULL.
    sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, const std::optional<QString> &text)
{
    if (text)
        bind(index, *text);
    else
        bindNull(index);
}

void SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bind(int index, const std::optional<qint32> &value)
{
    if (value)
        sqlite3_bind_int64(m_statement, index, *value);
    else
        bindNull(index);
}

void SqliteStatement::bind(int index, const std::optional<double> &value)
{
    if (value)
        sqlite3_bind_double(m_statement, index, *value);
    else
        bindNull(index);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

int SqliteStatement::step()
{
    // An unprepared statement reports SQLITE_MISUSE, so a step loop ends with an error code.
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    // sqlite3_reset keeps the bound values; clearing them makes a parameter not bound again read
    // as NULL.
    sqlite3_clear_bindings(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // Asked after the text, so that the size is that of the UTF-8 form.
    const int size = sqlite3_column_bytes(m_statement, column);
    return bytes ? QString::fromUtf8(bytes, size) : QString();
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    // SQLite gives no pointer for NULL, which spares asking for the type first.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

std::optional<std::string_view> SqliteStatement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    if (!bytes)
        return std::nullopt;
    // The view points into SQLite's own memory, so a reset or the end of the statement ends it
    // too.
    return std::string_view(bytes, size_t(sqlite3_column_bytes(m_statement, column)));
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const
{
    // SQLite reads NULL as 0.0, so the type has to be asked first.
    if (isNull(column))
        return std::nullopt;
    return sqlite3_column_double(m_statement, column);
}
