/*
 * Carries the screens' demonstration requests to AxwrightDemo's flag, which the whole process
 * shares, and to the demonstration that works on the engine and the office. observe() and leave()
 * set the flag before handing over either object, and setActive() signals only a real change.
 * observe(), seed() and leave() dereference both objects, so neither may be null by then.
 */
#include "DemoBridge.h"

#include "CoreTypes.h"
#include "court/WarrantOffice.h"
#include "demo/AxwrightDemo.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/Workspace.h"

namespace {
std::function<bool()> &leavingGuard()
{
    static std::function<bool()> guard;
    return guard;
}
} // namespace

void DemoBridge::setLeavingGuard(std::function<bool()> mayBecomeTheOffice)
{
    leavingGuard() = std::move(mayBecomeTheOffice);
}

DemoBridge::DemoBridge(ExecutionEngine *engine, WarrantOffice *office, QObject *parent)
    : QObject(parent), m_engine(engine), m_office(office)
{
}

// Gives out the bridge CoreTypes holds at that moment, which is null until setInstances() has run.
DemoBridge *DemoBridge::create(QQmlEngine *, QJSEngine *)
{
    return CoreTypes::demo();
}

bool DemoBridge::active() const
{
    return AxwrightDemo::isActive();
}

bool DemoBridge::picturing()
{
    return AxwrightDemo::isActive() && AxwrightDemo::shotPath().has_value();
}

QUrl DemoBridge::courtURL() const
{
    return AxwrightDemo::courtURL();
}

void DemoBridge::setActive(bool active)
{
    if (AxwrightDemo::isActive() == active)
        return;
    AxwrightDemo::setActive(active);
    Q_EMIT activeChanged();
}

void DemoBridge::observe()
{
    setActive(true);
    m_demonstration.seed(*m_engine, *m_office);
}

void DemoBridge::seed()
{
    m_demonstration.seed(*m_engine, *m_office);
}

// With no guard installed leaving goes ahead; a refusal returns before the flag or the
// demonstration is touched.
void DemoBridge::leave()
{
    // Leaving makes this process an office: never a second one beside a running office.
    if (const auto &guard = leavingGuard(); guard && !guard())
        return;
    setActive(false);
    m_demonstration.leave(*m_engine, *m_office);
}

void DemoBridge::visitCourt()
{
    Workspace::instance().openURL(courtURL());
}

void DemoBridge::notifyActiveChanged()
{
    Q_EMIT activeChanged();
}
