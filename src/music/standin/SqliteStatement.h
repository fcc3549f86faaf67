#pragma once

#include <QString>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement on a connection, finalized with the object. Every value from outside
// is bound as a parameter; no SQL is ever built from input.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    // SQLITE_OK when the statement was prepared, else the error code.
    [[nodiscard]] int prepareCode() const { return m_prepareCode; }
    [[nodiscard]] bool isValid() const { return m_statement != nullptr; }

    // Parameters count from 1.
    void bind(int index, const QString &text);
    void bind(int index, const std::optional<QString> &text);
    void bind(int index, qint64 value);
    void bind(int index, const std::optional<qint32> &value);
    void bind(int index, const std::optional<double> &value);
    void bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    void reset();

    // Columns count from 0.
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] std::optional<QString> optionalText(int column) const;
    // The column's UTF-8 bytes, valid until the next step; none for NULL.
    [[nodiscard]] std::optional<std::string_view> utf8(int column) const;
    [[nodiscard]] qint64 int64(int column) const;
    [[nodiscard]] std::optional<double> optionalReal(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_prepareCode = 0;
};

// Resets a statement that outlives one use when that use ends, so that it holds no snapshot or
// lock of the database between uses.
class SqliteReset
{
public:
    explicit SqliteReset(SqliteStatement &statement) : m_statement(statement) {}
    ~SqliteReset() { m_statement.reset(); }
    SqliteReset(const SqliteReset &) = delete;
    SqliteReset &operator=(const SqliteReset &) = delete;

private:
    SqliteStatement &m_statement;
};
