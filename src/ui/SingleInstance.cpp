#include "SingleInstance.h"

#include "UiLog.h"

#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "platform/ApplicationService.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

const QString scheme = QStringLiteral("axwright");
const QString viewRollsAction = QStringLiteral("view-rolls");
// How long a later launch waits for the running office to answer.
constexpr int answerMs = 5000;
// The owner may end between a refused claim and the call; the name is then asked for again.
constexpr int claimAttempts = 3;

void complain(const char *text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
}

bool isOurs(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0;
}

} // namespace


void SingleInstance::serve(ExecutionEngine *engine, WarrantOffice *office, AppShell *shell)
{
    m_engine = engine;
    m_office = office;
    m_shell = shell;
}

SingleInstance::SingleInstance(ExecutionEngine *engine, QDBusConnection bus, QObject *parent, WarrantOffice *office)
    : QObject(parent), m_engine(engine), m_office(office), m_bus(std::move(bus))
{
}

SingleInstance::~SingleInstance() = default;

QStringList SingleInstance::actions()
{
    return {viewRollsAction};
}

bool SingleInstance::isOffice() const
{
    return m_service && m_service->owns();
}

std::optional<QUrl> SingleInstance::urlIn(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (isOurs(url))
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
    if (isOffice())
        return std::nullopt;
    if (!m_service) {
        m_service = new ApplicationService(m_bus, this);
        m_service->setActions(actions());
        listen();
    }
    const auto url = urlIn(arguments);
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        switch (m_service->claim()) {
        case ApplicationService::Claim::Owned:
            return std::nullopt;
        case ApplicationService::Claim::NoBus:
            // No session bus to meet on: better an office of its own than none.
            qCWarning(lcUi, "No session bus: this office runs on, but later launches will not find it.");
            return std::nullopt;
        case ApplicationService::Claim::Taken:
            break;
        }
        QString message;
        const auto call = ApplicationService::callOwner(m_bus, url ? QList<QUrl>{*url} : QList<QUrl>{},
                                                        ApplicationService::launchPlatformData(), answerMs, &message);
        if (call == ApplicationService::Call::Answered)
            return 0;
        if (call == ApplicationService::Call::NoAnswer) {
            qCInfo(lcUi, "The running office did not answer: %s", qUtf8Printable(message));
            complain("The Axwright is already running but does not answer.\n");
            return 1;
        }
    }
    complain("The Axwright is already running but does not answer.\n");
    return 1;
}

void SingleInstance::listen()
{
    connect(m_service, &ApplicationService::activated, this,
            [this](const QVariantMap &data) { answer(Request::Raise, ApplicationService::activationToken(data)); });
    connect(m_service, &ApplicationService::opened, this, [this](const QList<QUrl> &urls, const QVariantMap &data) {
        // Only our own links do what coming back does; any other is a plain request to be shown.
        const bool ours = std::any_of(urls.cbegin(), urls.cend(), isOurs);
        answer(ours ? Request::Open : Request::Raise, ApplicationService::activationToken(data));
    });
    connect(m_service, &ApplicationService::actionActivated, this, [this](const QString &, const QVariantMap &data) {
        answer(Request::ViewRolls, ApplicationService::activationToken(data));
    });
}

AppShell::ReturnAction SingleInstance::answer(Request request, const QString &activationToken)
{
    AppShell::bringForward(activationToken);
    ExecutionEngine *engine = m_engine.data();
    WarrantOffice *office = m_office.data();
    // A URL does what coming back to the window does, so the two can never disagree about when a
    // read may start (never during credentials, a run, or under an open writ).
    auto action = AppShell::ReturnAction::Nothing;
    if (request == Request::Open)
        action = AppShell::comeBack(engine, office);
    else if (request == Request::ViewRolls)
        // The File menu's command, which the window carries out only while the menu is in reach.
        if (m_shell)
            m_shell->askToViewRolls();
    Q_EMIT requestAnswered(request);
    return action;
}
