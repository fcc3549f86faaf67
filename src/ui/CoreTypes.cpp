/*
 * Registers the core's classes with QML under one module and keeps track of the objects its
 * singletons resolve to. setInstances() registers the types, swaps the current objects and makes a
 * demonstration bridge for them; useShared() does the same with the process's shared instances.
 * The registered callbacks read the current objects when they run, so set the instances before a
 * QML engine first asks for a singleton.
 */
#include "CoreTypes.h"

#include "AccessibleControl.h"
#include "DemoBridge.h"
#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "engine/StayedModel.h"
#include "update/UpdateCheck.h"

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

template<typename T>
QObject *handOut(T *object)
{
    // A QML engine would otherwise delete the singleton along with itself, though other code still
    // uses it. Null passes through untouched.
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}
} // namespace

void CoreTypes::registerTypes()
{
    // The registrations are process-wide, while setInstances() may run many times; only the first
    // call gets past this flag.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AccessibleControl::install();
    const char *uri = "Axwright.Core";
    qmlRegisterSingletonType<ExecutionEngine>(uri, 1, 0, "Engine",
                                              [](QQmlEngine *, QJSEngine *) { return handOut(current().engine.data()); });
    qmlRegisterSingletonType<WarrantOffice>(uri, 1, 0, "Office",
                                            [](QQmlEngine *, QJSEngine *) { return handOut(current().office.data()); });
    qmlRegisterSingletonType<UpdateCheck>(uri, 1, 0, "Updates",
                                          [](QQmlEngine *, QJSEngine *) { return handOut(current().updates.data()); });
    qmlRegisterSingletonType<DemoBridge>(uri, 1, 0, "Demo",
                                         [](QQmlEngine *, QJSEngine *) { return handOut(current().demo.data()); });
    qmlRegisterUncreatableType<RosterModel>(uri, 1, 0, "RosterModel", QStringLiteral("The engine owns the roster."));
    qmlRegisterUncreatableType<StayedModel>(uri, 1, 0, "StayedModel", QStringLiteral("The engine owns the stayed."));
}

DemoBridge *CoreTypes::setInstances(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates)
{
    registerTypes();
    auto &objects = current();
    objects.engine = engine;
    objects.office = office;
    objects.updates = updates;
    // A QML engine may still hold the previous bridge, so it stays; the engine owns the new one,
    // or the application when a screen is shown without an engine.
    QObject *owner = engine ? static_cast<QObject *>(engine) : QCoreApplication::instance();
    // Each call adds a bridge that lives as long as its owner, so repeated calls with one engine
    // pile up bridges until that engine goes.
    objects.demo = new DemoBridge(engine, office, owner);
    return objects.demo;
}

DemoBridge *CoreTypes::useShared()
{
    return setInstances(&ExecutionEngine::shared(), &WarrantOffice::shared(), &UpdateCheck::shared());
}
