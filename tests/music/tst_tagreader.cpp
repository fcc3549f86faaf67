/*
 * Builds small WAV and AIFF files in memory, writes them into a test home, and checks the tags and
 * length TagReader reads back from them. The byte helpers at the top assemble the chunks,
 * little-endian for RIFF and big-endian for AIFF, and the data table pairs each file with its
 * expected fields. Further tests let SampleFolder write a tagged file, to see which tags win, and
 * take write permission away from a file before reading it.
 */
#include "music/folder/SampleFolder.h"
#include "music/folder/TagReader.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Least significant byte first, as RIFF stores numbers: 8000, which is 0x1F40, becomes 40 1F 00
// 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// The same shifts fill the array from its far end, giving the big-endian order of AIFF: 8000
// becomes 00 00 1F 40.
QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[3 - i] = char(value >> (8 * i));
    return bytes;
}

// Chunks start on even offsets, so data of odd length gets one zero byte. Callers take the size
// before padding, because the size field must not count that byte.
QByteArray padded(QByteArray bytes)
{
    if (bytes.size() % 2)
        bytes += '\0';
    return bytes;
}

// A WAV of two seconds of 8 kHz 8-bit silence whose only tags are in its RIFF INFO list,
// written byte by byte as another player writes it.
QByteArray wavWithInfo()
{
    // The terminating zero belongs to the value and is counted: "Frontera" has a size field of 9
    // and takes 10 bytes after padding.
    const auto text = [](const char *id, const QByteArray &value) {
        const QByteArray data = value + '\0';
        return QByteArray(id, 4) + le32(quint32(data.size())) + padded(data);
    };
    const QByteArray info = "INFO" + text("INAM", "Río Bravo") + text("IART", "Los Técnicos") + text("IPRD", "Frontera")
        + text("ICRD", "1987");
    // Sixteen bytes: PCM, one channel, 8000 samples and 8000 bytes a second, one byte a frame, 8
    // bits a sample.
    const QByteArray format = QByteArray("\x01\x00\x01\x00", 4) + le32(8000) + le32(8000) + QByteArray("\x01\x00\x08\x00", 4);
    // Unsigned 8-bit samples rest at 0x80, not at 0; 16000 of them at 8000 a second give the two
    // seconds the table expects.
    const QByteArray samples(16000, char(0x80));
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + format + "data" + le32(quint32(samples.size())) + samples + "LIST"
        + le32(quint32(info.size())) + info;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// An AIFF of one second of 8 kHz 8-bit silence named only by its NAME and AUTH chunks.
QByteArray aiffWithChunks()
{
    const auto chunk = [](const char *id, const QByteArray &data) { return QByteArray(id, 4) + be32(quint32(data.size())) + padded(data); };
    // 8000 Hz as an 80-bit extended float.
    const QByteArray rate("\x40\x0B\xFA\x00\x00\x00\x00\x00\x00\x00", 10);
    const QByteArray common = QByteArray("\x00\x01", 2) + be32(8000) + QByteArray("\x00\x08", 2) + rate;
    // Offset and block size, both zero, come before the samples, which are signed in AIFF and so
    // silent at 0.
    const QByteArray sound = be32(0) + be32(0) + QByteArray(8000, '\0');
    const QByteArray body = "AIFF" + chunk("COMM", common) + chunk("NAME", "Night Shift") + chunk("AUTH", "The Operators")
        + chunk("SSND", sound);
    return "FORM" + be32(quint32(body.size())) + body;
}

} // namespace

// Tags of every container, read from a descriptor and never written.
class tst_TagReader : public QObject
{
    Q_OBJECT

    TestHome m_home;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_home.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private Q_SLOTS:
    void containersOwnTags_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected"); // title, artist, album, year, seconds
        QTest::addRow("WAV with RIFF INFO only") << "Info.wav" << wavWithInfo()
                                                 << QStringList{"Río Bravo", "Los Técnicos", "Frontera", "1987", "2"};
        QTest::addRow("AIFF with its own chunks only") << "Chunks.aiff" << aiffWithChunks()
                                                       << QStringList{"Night Shift", "The Operators", "", "0", "1"};
        QTest::addRow("a WAV under another extension, by its content") << "Info.bin" << wavWithInfo()
                                                                       << QStringList{"Río Bravo", "Los Técnicos", "Frontera", "1987", "2"};
    }
    void containersOwnTags()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto tags = TagReader::read(fd, name);
        // The descriptor stays the caller's, and open.
        QVERIFY(::fcntl(fd, F_GETFD) != -1);
        ::close(fd);
        QVERIFY(tags);
        // A missing length would read as 0 and so fail the row, since the rows expect 2 or 1
        // seconds.
        QCOMPARE((QStringList{tags->title, tags->artist, tags->album, QString::number(tags->year),
                              QString::number(tags->seconds.value_or(0))}),
                 expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // ID3 speaks first where a file has it.
    void id3FirstWhereItIs()
    {
        const QString path = m_home.filePath(QStringLiteral("Tagged.wav"));
        QVERIFY(!SampleFolder::writeTrack(path, SampleFolder::Track{QStringLiteral("From ID3"), QStringLiteral("Tagger"), QStringLiteral("Alb"), 2001, 1}));
        const auto tags = TagReader::read(path);
        QVERIFY(tags);
        QCOMPARE(tags->title, QStringLiteral("From ID3"));
        QCOMPARE(tags->artist, QStringLiteral("Tagger"));
    }

    // A file only readable is read: nothing asks to write it.
    void aReadOnlyDescriptorIsEnough()
    {
        const QString path = write(QStringLiteral("ReadOnly.wav"), wavWithInfo());
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        const auto tags = TagReader::read(path);
        QVERIFY(tags);
        QCOMPARE(tags->title, QStringLiteral("Río Bravo"));
    }
};

QTEST_GUILESS_MAIN(tst_TagReader)
#include "tst_tagreader.moc"
