#include "DemoBridge.h"

#include "court/WarrantOffice.h"
#include "demo/AxwrightDemo.h"
#include "demo/DemoFlag.h"
#include "engine/ExecutionEngine.h"
#include "platform/Workspace.h"

DemoBridge::DemoBridge(ExecutionEngine *engine, WarrantOffice *office, QObject *parent)
    : QObject(parent), m_engine(engine), m_office(office)
{
}

bool DemoBridge::active() const
{
    return AxwrightDemo::isActive();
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
    AxwrightDemo::seed(*m_engine, *m_office);
}

void DemoBridge::seed()
{
    AxwrightDemo::seed(*m_engine, *m_office);
}

void DemoBridge::leave()
{
    setActive(false);
    m_engine->adjournDemonstration();
    m_office->restoreAfterDemonstration();
}

void DemoBridge::visitCourt()
{
    Workspace::instance().openURL(courtURL());
}

void DemoBridge::notifyActiveChanged()
{
    Q_EMIT activeChanged();
}
