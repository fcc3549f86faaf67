#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline QByteArray trashRecordBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a file manager makes of one info file of a Trash, read by the rules of the format alone.
struct Record
{
    QString error; // empty when the record is valid
    QString path;  // where the file came from
    QString file;  // where it rests in the Trash
};

inline Record recordOf(const QString &trash, const QString &infoName)
{
    Record record;
    const QList<QByteArray> lines = trashRecordBytes(trash + QStringLiteral("/info/") + infoName).split('\n');
    if (lines.value(0) != "[Trash Info]")
        return Record{QStringLiteral("no [Trash Info] group")};
    QByteArray path;
    QByteArray date;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.startsWith("Path="))
            path = line.mid(5);
        else if (line.startsWith("DeletionDate="))
            date = line.mid(13);
    }
    if (path.isEmpty())
        return Record{QStringLiteral("no Path")};
    // A Path= is percent-encoded: a bare "%" not followed by two hex digits is no valid record.
    for (qsizetype i = path.indexOf('%'); i >= 0; i = path.indexOf('%', i + 1)) {
        bool ok = false;
        path.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok || path.mid(i + 1, 2).size() != 2)
            return Record{QStringLiteral("a bare %")};
    }
    if (path.contains(' '))
        return Record{QStringLiteral("an unencoded space")};
    if (!QDateTime::fromString(QString::fromLatin1(date), QStringLiteral("yyyy-MM-ddThh:mm:ss")).isValid())
        return Record{QStringLiteral("no DeletionDate")};
    const QByteArray decoded = QByteArray::fromPercentEncoding(path);
    // A relative path is from the folder that holds the Trash.
    record.path = decoded.startsWith('/') ? QFile::decodeName(decoded)
                                          : QFileInfo(trash).absolutePath() + QLatin1Char('/') + QFile::decodeName(decoded);
    record.file = trash + QStringLiteral("/files/") + infoName.chopped(10);
    if (!QFileInfo(record.file).exists())
        return Record{QStringLiteral("no file for the record")};
    return record;
}

