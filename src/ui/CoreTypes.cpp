#include "CoreTypes.h"

#include "AccessibleControl.h"
#include "DemoBridge.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

namespace {
struct Current
{
    // QPointer goes null when its object is destroyed, so a later QML engine is handed null and
    // not a dangling pointer.
    QPointer<ExecutionEngine> engine;
    QPointer<WarrantOffice> office;
    QPointer<UpdateCheck> updates;
    QPointer<DemoBridge> demo;
};

Current &current()
{
    static Current objects;
    return objects;
}

// A QML engine must never delete the core's objects, which outlive it.
template<typename T>
T *handOut(T *object)
{
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
} // namespace

DemoBridge *CoreTypes::setInstances(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates)
{
    AccessibleControl::install();
    auto &objects = current();
    objects.engine = engine;
    objects.office = office;
    objects.updates = updates;
    // A QML engine may still hold the previous bridge, so it stays; the engine owns the new one,
    // or the application when a screen is shown without an engine.
    QObject *owner = engine ? static_cast<QObject *>(engine) : QCoreApplication::instance();
    objects.demo = new DemoBridge(engine, office, owner);
    return objects.demo;
}

ExecutionEngine *CoreTypes::engine()
{
    return handOut(current().engine.data());
}

WarrantOffice *CoreTypes::office()
{
    return handOut(current().office.data());
}

UpdateCheck *CoreTypes::updates()
{
    return handOut(current().updates.data());
}

DemoBridge *CoreTypes::demo()
{
    return handOut(current().demo.data());
}
