#include "court/TokenStore.h"

#include "court/CourtLog.h"
#include "court/CourtToken.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where versions before the secret store kept the token, in the clear.
const auto oldPreference = QStringLiteral("axwrightToken");

struct JobEnd
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text; // what a read job found
    QString message; // the keychain's own words for an error, for the log
};

// Runs a keychain job to its end or until the limit passes, without a loop of its own: the caller
// waits as a task. A job left running deletes itself once it finishes.
QCoro::Task<JobEnd> finishWithin(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    job->setAutoDelete(false);
    // Listening before the start: a job may finish at once.
    auto finished = qCoro(job, &QKeychain::Job::finished, limit);
    job->start();
    const auto ended = co_await std::move(finished);
    JobEnd end;
    if (!ended) {
        job->setAutoDelete(true);
        co_return end;
    }
    end.finished = true;
    end.error = job->error();
    if (end.error != QKeychain::NoError)
        end.message = job->errorString();
    if (const auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        end.text = reading->textData();
    // Resumed from the job's own signal: it goes once the event loop is back.
    job->deleteLater();
    co_return end;
}

// The names under which a secret store offers itself on the session bus: the Secret Service
// (GNOME Keyring, KeePassXC and others) and KWallet.
const QStringList secretStoreNames{
    QStringLiteral("org.freedesktop.secrets"),
    QStringLiteral("org.kde.kwalletd6"),
    QStringLiteral("org.kde.kwalletd5"),
    QStringLiteral("org.kde.kwalletd"),
};

QCoro::Task<QStringList> busNames(QDBusConnection bus, const QString &method)
{
    const auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                     QStringLiteral("/org/freedesktop/DBus"),
                                                     QStringLiteral("org.freedesktop.DBus"), method);
    const QDBusPendingCall pending = bus.asyncCall(call, 5000);
    const auto reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QStringList();
    co_return reply.arguments().constFirst().toStringList();
}

// Whether a secret store is on the session bus at all, running or startable on demand. The keychain
// answers "other error" alike for a bus with no secret store on it and for a store that failed in
// some way of its own; only the first is a reason to use the private file.
QCoro::Task<bool> secretStoreOnTheBus()
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    const auto running = co_await busNames(bus, QStringLiteral("ListNames"));
    const auto startable = co_await busNames(bus, QStringLiteral("ListActivatableNames"));
    for (const auto &name : secretStoreNames) {
        if (running.contains(name) || startable.contains(name))
            co_return true;
    }
    co_return false;
}

// What a keychain error means for the place of the token. Only a store that is not there at all
// sends the token to the file; a store that is there and refuses (locked, denied, failing) does not.
QCoro::Task<bool> meansNoSecretStore(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        co_return true;
    case QKeychain::OtherError:
        co_return !co_await secretStoreOnTheBus();
    default:
        co_return false;
    }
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

std::optional<QString> wellFormed(std::optional<QString> token)
{
    if (token && CourtToken::isWellFormed(*token))
        return token;
    if (token)
        qCWarning(lcCourt, "The stored court token is not one a header can carry; it is taken as none.");
    return std::nullopt;
}

// What the log says when the secret store would not do something: the keychain's words, never the token.
void noteRefusal(const char *doing, std::chrono::milliseconds limit, const JobEnd &end)
{
    if (!end.finished)
        qCWarning(lcCourt, "The secret store was asked %s the court token and did not answer within %lld ms.", doing,
                  qlonglong(limit.count()));
    else
        qCWarning(lcCourt, "The secret store refused %s the court token: %s", doing, qUtf8Printable(end.message));
}

} // namespace

TokenStore::TokenStore(QString service, QString key, Places places)
    : m_service(std::move(service))
    , m_key(std::move(key))
    , m_places(places)
{
}

TokenStore::~TokenStore()
{
    *m_alive = false;
}

QCoro::Task<std::optional<QString>> TokenStore::read()
{
    const auto alive = m_alive;
    co_await migrateOldPreference();
    if (!*alive)
        co_return std::nullopt;
    co_return co_await readWithoutMigration();
}

QCoro::Task<bool> TokenStore::write(QString token)
{
    if (!CourtToken::isWellFormed(token)) {
        m_lastPlace = Place::Nowhere;
        co_return false;
    }
    const auto alive = m_alive;
    if (m_places == Places::SecretStoreThenFile) {
        const auto outcome = co_await writeSecret(token);
        if (!*alive)
            co_return outcome == Outcome::Done;
        if (outcome == Outcome::Done) {
            removeFile();
            m_lastPlace = Place::SecretStore;
            co_return true;
        }
        // A store that exists but refuses (locked, denied) is not a reason to put the token in a file.
        if (outcome != Outcome::Unavailable) {
            m_lastPlace = Place::Nowhere;
            co_return false;
        }
        qCWarning(lcCourt, "No secret store is on the session bus; the court token goes to the private file.");
    }
    const bool kept = writeFile(token);
    if (!kept) {
        const auto reason = qt_error_string(errno);
        qCWarning(lcCourt, "The court token could not be written to the private file %s: %s",
                  qUtf8Printable(filePath()), qUtf8Printable(reason));
    }
    m_lastPlace = kept ? Place::File : Place::Nowhere;
    co_return kept;
}

QCoro::Task<bool> TokenStore::remove()
{
    const auto alive = m_alive;
    bool removed = true;
    if (m_places == Places::SecretStoreThenFile && co_await removeSecret() == Outcome::Refused)
        removed = false;
    if (!*alive)
        co_return false;
    if (!removeFile()) {
        qCWarning(lcCourt, "The private token file %s could not be removed.", qUtf8Printable(filePath()));
        removed = false;
    }
    QSettings settings;
    if (settings.contains(oldPreference)) {
        settings.remove(oldPreference);
        settings.sync();
    }
    m_lastPlace = Place::Nowhere;
    co_return removed;
}

QString TokenStore::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') + m_key;
}

QCoro::Task<std::optional<QString>> TokenStore::readWithoutMigration()
{
    const auto alive = m_alive;
    auto outcome = Outcome::Unavailable;
    if (m_places == Places::SecretStoreThenFile) {
        const auto answer = co_await readSecret();
        if (!*alive)
            co_return std::nullopt;
        outcome = answer.outcome;
        if (outcome == Outcome::Done) {
            const auto found = wellFormed(answer.text);
            m_lastPlace = found ? Place::SecretStore : Place::Nowhere;
            co_return found;
        }
        if (outcome == Outcome::Refused) {
            m_lastPlace = Place::Nowhere;
            co_return std::nullopt;
        }
    }
    const auto kept = wellFormed(readFile());
    if (kept && outcome == Outcome::Unavailable && m_places == Places::SecretStoreThenFile)
        qCWarning(lcCourt, "No secret store is on the session bus; the court token is read from the private file.");
    if (kept && outcome == Outcome::NotFound) {
        // Kept in the file while no secret store answered; now that one does, it belongs there.
        const auto moved = co_await writeSecret(*kept);
        if (!*alive)
            co_return kept;
        if (moved == Outcome::Done) {
            removeFile();
            m_lastPlace = Place::SecretStore;
            co_return kept;
        }
    }
    m_lastPlace = kept ? Place::File : Place::Nowhere;
    co_return kept;
}

QCoro::Task<> TokenStore::migrateOldPreference()
{
    const auto alive = m_alive;
    QSettings settings;
    if (!settings.contains(oldPreference))
        co_return;
    const auto old = settings.value(oldPreference).toString();
    // A token that cannot be sent is no pairing worth keeping; it only lies there in the clear.
    if (CourtToken::isWellFormed(old)) {
        // Rather leave the old preference as it is than lose the pairing when the token can be kept nowhere.
        const bool stored = (co_await readWithoutMigration()).has_value();
        if (!*alive)
            co_return;
        if (!stored) {
            const bool kept = co_await write(old);
            if (!*alive)
                co_return;
            if (!kept) {
                qCWarning(lcCourt, "The token under the old preference could be moved nowhere; it is left there.");
                co_return;
            }
        }
    }
    QSettings after;
    after.remove(oldPreference);
    after.sync();
}

QCoro::Task<TokenStore::SecretAnswer> TokenStore::readSecret()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_key);
    const auto end = co_await finishWithin(job, m_waitLimit);
    SecretAnswer answer;
    if (!end.finished) {
        answer.outcome = Outcome::Refused;
    } else if (end.error == QKeychain::NoError) {
        answer.outcome = Outcome::Done;
        answer.text = end.text;
    } else if (end.error == QKeychain::EntryNotFound) {
        answer.outcome = Outcome::NotFound;
    } else {
        answer.outcome = co_await meansNoSecretStore(end.error) ? Outcome::Unavailable : Outcome::Refused;
    }
    if (answer.outcome == Outcome::Refused)
        noteRefusal("to give up", m_waitLimit, end);
    co_return answer;
}

QCoro::Task<TokenStore::Outcome> TokenStore::writeSecret(QString token)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_key);
    job->setTextData(token);
    const auto end = co_await finishWithin(job, m_waitLimit);
    if (!end.finished) {
        noteRefusal("to keep", m_waitLimit, end);
        co_return Outcome::Refused;
    }
    if (end.error == QKeychain::NoError)
        co_return Outcome::Done;
    if (co_await meansNoSecretStore(end.error))
        co_return Outcome::Unavailable;
    noteRefusal("to keep", m_waitLimit, end);
    co_return Outcome::Refused;
}

QCoro::Task<TokenStore::Outcome> TokenStore::removeSecret()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_key);
    const auto end = co_await finishWithin(job, m_waitLimit);
    if (!end.finished) {
        noteRefusal("to forget", m_waitLimit, end);
        co_return Outcome::Refused;
    }
    if (end.error == QKeychain::NoError)
        co_return Outcome::Done;
    if (end.error == QKeychain::EntryNotFound)
        co_return Outcome::NotFound;
    if (co_await meansNoSecretStore(end.error))
        co_return Outcome::Unavailable;
    noteRefusal("to forget", m_waitLimit, end);
    co_return Outcome::Refused;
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
