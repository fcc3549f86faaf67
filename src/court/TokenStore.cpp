#include "court/TokenStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where versions before the secret store kept the token, in the clear.
const auto oldPreference = QStringLiteral("axwrightToken");

// Runs a keychain job to its end or until the limit passes. A job left running deletes itself
// once it finishes.
bool finishWithin(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    job->setAutoDelete(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished)
        job->setAutoDelete(true);
    return finished;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

TokenStore::TokenStore(QString service, QString key, Places places)
    : m_service(std::move(service))
    , m_key(std::move(key))
    , m_places(places)
{
}

TokenStore::~TokenStore() = default;

std::optional<QString> TokenStore::read()
{
    migrateOldPreference();
    return readWithoutMigration();
}

bool TokenStore::write(const QString &token)
{
    if (m_places == Places::SecretStoreThenFile) {
        const auto outcome = writeSecret(token);
        if (outcome == Outcome::Done) {
            removeFile();
            m_lastPlace = Place::SecretStore;
            return true;
        }
        // A store that exists but refuses (locked, denied) is not a reason to put the token in a file.
        if (outcome != Outcome::Unavailable) {
            m_lastPlace = Place::Nowhere;
            return false;
        }
    }
    const bool kept = writeFile(token);
    m_lastPlace = kept ? Place::File : Place::Nowhere;
    return kept;
}

bool TokenStore::remove()
{
    bool removed = true;
    if (m_places == Places::SecretStoreThenFile && removeSecret() == Outcome::Refused)
        removed = false;
    if (!removeFile())
        removed = false;
    QSettings settings;
    if (settings.contains(oldPreference)) {
        settings.remove(oldPreference);
        settings.sync();
    }
    m_lastPlace = Place::Nowhere;
    return removed;
}

QString TokenStore::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + m_key;
}

std::optional<QString> TokenStore::readWithoutMigration()
{
    auto outcome = Outcome::Unavailable;
    if (m_places == Places::SecretStoreThenFile) {
        const auto answer = readSecret();
        outcome = answer.outcome;
        if (outcome == Outcome::Done) {
            m_lastPlace = Place::SecretStore;
            return answer.text.isEmpty() ? std::nullopt : std::optional(answer.text);
        }
        if (outcome == Outcome::Refused) {
            m_lastPlace = Place::Nowhere;
            return std::nullopt;
        }
    }
    const auto kept = readFile();
    if (kept && outcome == Outcome::NotFound && writeSecret(*kept) == Outcome::Done) {
        // Kept in the file while no secret store answered; now that one does, it belongs there.
        removeFile();
        m_lastPlace = Place::SecretStore;
        return kept;
    }
    m_lastPlace = kept ? Place::File : Place::Nowhere;
    return kept;
}

void TokenStore::migrateOldPreference()
{
    QSettings settings;
    if (!settings.contains(oldPreference))
        return;
    const auto old = settings.value(oldPreference).toString();
    // Rather leave the old preference as it is than lose the pairing when the token can be kept nowhere.
    if (!old.isEmpty() && !readWithoutMigration() && !write(old))
        return;
    settings.remove(oldPreference);
    settings.sync();
}

namespace {

// Which answers of the keychain mean that no secret store is there to answer at all.
bool meansNoSecretStore(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // no session bus, no secret service on it
        return true;
    default:
        return false;
    }
}

} // namespace

TokenStore::SecretAnswer TokenStore::readSecret()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_key);
    SecretAnswer answer;
    if (!finishWithin(job, m_waitLimit)) {
        answer.outcome = Outcome::Refused;
        return answer;
    }
    const auto error = job->error();
    if (error == QKeychain::NoError) {
        answer.outcome = Outcome::Done;
        answer.text = job->textData();
    } else if (error == QKeychain::EntryNotFound) {
        answer.outcome = Outcome::NotFound;
    } else {
        answer.outcome = meansNoSecretStore(error) ? Outcome::Unavailable : Outcome::Refused;
    }
    delete job;
    return answer;
}

TokenStore::Outcome TokenStore::writeSecret(const QString &token)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_key);
    job->setTextData(token);
    if (!finishWithin(job, m_waitLimit))
        return Outcome::Refused;
    const auto error = job->error();
    delete job;
    if (error == QKeychain::NoError)
        return Outcome::Done;
    return meansNoSecretStore(error) ? Outcome::Unavailable : Outcome::Refused;
}

TokenStore::Outcome TokenStore::removeSecret()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_key);
    if (!finishWithin(job, m_waitLimit))
        return Outcome::Refused;
    const auto error = job->error();
    delete job;
    if (error == QKeychain::NoError)
        return Outcome::Done;
    if (error == QKeychain::EntryNotFound)
        return Outcome::NotFound;
    return meansNoSecretStore(error) ? Outcome::Unavailable : Outcome::Refused;
}

std::optional<QString> TokenStore::readFile() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool TokenStore::writeFile(const QString &token) const
{
    const auto path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Created private from the first byte, then moved over the old file whole.
    const auto temporary = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, token.toUtf8()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool TokenStore::removeFile() const
{
    const auto path = filePath();
    return !QFile::exists(path) || QFile::remove(path);
}
