#include "SingleInstance.h"

#include "UiLog.h"

#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

const QString scheme = QStringLiteral("axwright");
const QByteArray raiseWord = QByteArrayLiteral("raise");
const QByteArray openWord = QByteArrayLiteral("open");
const QByteArray answerLine = QByteArrayLiteral("ok\n");
// A request is one short line; anything longer is not from a launch of ours.
constexpr qsizetype longestRequest = 4096;
constexpr int connectMs = 1000;
constexpr int answerMs = 5000;
constexpr int idleMs = 5000;
// The office that holds the lock may still be opening its socket.
constexpr int claimAttempts = 50;
constexpr unsigned long claimPauseMs = 100;

bool takesFocus(const QWindow *window)
{
    const auto type = window->type();
    return !(window->flags() & Qt::WindowDoesNotAcceptFocus) && (type == Qt::Window || type == Qt::Dialog);
}

void complain(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

} // namespace

SingleInstance &SingleInstance::shared()
{
    // Owned by the application, so that a normal end removes the lock and the socket.
    // The office's engine and court are handed to it once they are made: a launch that hands off never makes them.
    static auto *instance = new SingleInstance(nullptr, QString(), QCoreApplication::instance());
    return *instance;
}

SingleInstance::SingleInstance(ExecutionEngine *engine, QString folder, QObject *parent, WarrantOffice *office)
    : QObject(parent), m_engine(engine), m_office(office),
      m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::serve(ExecutionEngine *engine, WarrantOffice *office)
{
    m_engine = engine;
    m_office = office;
}

QString SingleInstance::defaultFolder()
{
    // The runtime folder belongs to the user alone (mode 0700), so nobody else can reach the socket.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("axwright.socket"));
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("axwright.lock"));
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

std::optional<QUrl> SingleInstance::urlIn(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0)
            return url;
    }
    return std::nullopt;
}

std::optional<int> SingleInstance::claim(const QStringList &arguments)
{
    // A demonstration or a capture neither hands off to a running office nor keeps a later one from
    // starting; a demonstration takes part once it is left (claimOnLeavingDemonstration).
    if (arguments.contains(QStringLiteral("-AxwrightDemo")))
        return std::nullopt;
    return takeOffice(arguments);
}

std::optional<int> SingleInstance::claimOnLeavingDemonstration()
{
    return takeOffice({});
}

std::optional<int> SingleInstance::takeOffice(const QStringList &arguments)
{
    if (m_folder.isEmpty() || m_lock)
        return std::nullopt;

    m_lock = std::make_unique<QLockFile>(lockPath());
    // The office may run for weeks: only a lock whose process is gone counts as stale.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        if (m_lock->tryLock(0)) {
            listen();
            return std::nullopt;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be taken here at all: better an office of its own than none.
            qCWarning(lcUi, "The lock %s could not be taken; this office runs on, but later launches will not find it.",
                      qUtf8Printable(lockPath()));
            m_lock.reset();
            return std::nullopt;
        }
        const int handed = handOff(arguments);
        if (handed >= 0)
            return handed;
        QThread::msleep(claimPauseMs);
    }
    complain("The Axwright is already running but does not answer.\n");
    return 1;
}

// 0 when the running office took the request, 1 when it was reached but did not answer,
// -1 when it could not be reached (yet).
int SingleInstance::handOff(const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(connectMs))
        return -1;
    const auto url = urlIn(arguments);
    QByteArray line = url ? openWord + ' ' + url->toEncoded() : raiseWord;
    line.truncate(longestRequest - 1);
    socket.write(line + '\n');
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < longestRequest) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(answerMs))
            break;
        reply += socket.readAll();
    }
    if (reply.startsWith(answerLine))
        return 0;
    complain("The Axwright is already running but does not answer.\n");
    return 1;
}

bool SingleInstance::listen()
{
    // The lock is ours, so a socket left behind can only be a crashed office's.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    const bool listening = m_server->listen(socketPath());
    if (!listening)
        qCWarning(lcUi, "The socket %s could not be opened: %s. A later launch cannot hand its URL to this office.",
                  qUtf8Printable(socketPath()), qUtf8Printable(m_server->errorString()));
    return listening;
}

void SingleInstance::accept()
{
    while (auto *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(idleMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable())
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= longestRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(longestRequest).trimmed();
    const QByteArray word = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' '));
    std::optional<Request> request;
    if (word == openWord)
        request = Request::Open;
    else if (word == raiseWord)
        request = Request::Raise;
    if (!request) {
        socket->abort();
        return;
    }
    socket->write(answerLine);
    socket->flush();
    socket->disconnectFromServer();
    answer(*request);
}

AppShell::ReturnAction SingleInstance::answer(Request request)
{
    bringWindowsForward();
    ExecutionEngine *engine = m_engine.data();
    WarrantOffice *office = m_office.data();
    // A URL does what coming back to the window does, so the two can never disagree about when a
    // read may start (never during credentials, a run, or under an open writ).
    const auto action = request == Request::Open ? AppShell::comeBack(engine, office) : AppShell::ReturnAction::Nothing;
    Q_EMIT requestAnswered(request);
    return action;
}

void SingleInstance::bringWindowsForward()
{
    const auto windows = QGuiApplication::topLevelWindows();
    for (auto *window : windows) {
        if (!window->isVisible() || !takesFocus(window))
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}
