#pragma once

#include "court/WarrantOffice.h"
#include "engine/ExecutionEngine.h"
#include "engine/RosterModel.h"
#include "engine/StayedModel.h"
#include "music/MusicVoice.h"
#include "records/CondemnedTrack.h"
#include "records/Phase.h"
#include "update/UpdateCheck.h"

#include <QObject>
#include <QtQml/qqml.h>

class DemoBridge;
class QQmlEngine;
class QJSEngine;

// Hands the core's objects to the screens' module: Engine, Office, Updates (and Demo, declared
// beside its class). Each QML engine takes the objects that were current when it first asked for
// them, so a screen test can build a fresh engine and office for every case.
namespace CoreTypes {
// The objects the next QML engine will see; returns the demonstration bridge made for them.
DemoBridge *setInstances(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates);

// The current objects, owned by C++ once a QML engine holds them.
ExecutionEngine *engine();
WarrantOffice *office();
UpdateCheck *updates();
DemoBridge *demo();
} // namespace CoreTypes

// The core's classes stay free of QtQml; these declare them to the module from the outside.
struct EngineForeign
{
    Q_GADGET
    QML_FOREIGN(ExecutionEngine)
    QML_NAMED_ELEMENT(Engine)
    QML_SINGLETON

public:
    static ExecutionEngine *create(QQmlEngine *, QJSEngine *) { return CoreTypes::engine(); }
};

struct OfficeForeign
{
    Q_GADGET
    QML_FOREIGN(WarrantOffice)
    QML_NAMED_ELEMENT(Office)
    QML_SINGLETON

public:
    static WarrantOffice *create(QQmlEngine *, QJSEngine *) { return CoreTypes::office(); }
};

struct UpdatesForeign
{
    Q_GADGET
    QML_FOREIGN(UpdateCheck)
    QML_NAMED_ELEMENT(Updates)
    QML_SINGLETON

public:
    static UpdateCheck *create(QQmlEngine *, QJSEngine *) { return CoreTypes::updates(); }
};

struct RosterModelForeign
{
    Q_GADGET
    QML_FOREIGN(RosterModel)
    QML_NAMED_ELEMENT(RosterModel)
    QML_UNCREATABLE("The engine owns the roster.")
};

struct StayedModelForeign
{
    Q_GADGET
    QML_FOREIGN(StayedModel)
    QML_NAMED_ELEMENT(StayedModel)
    QML_UNCREATABLE("The engine owns the stayed.")
};

struct MusicVoiceForeign
{
    Q_GADGET
    QML_FOREIGN(MusicVoice)
    QML_NAMED_ELEMENT(MusicVoice)
    QML_UNCREATABLE("Each library speaks through its host.")
};

// The phase's kind and the strike's case, read by name: Phase.Roster, StrikeState.Struck, …
namespace PhaseForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Stage)
QML_NAMED_ELEMENT(Phase)
} // namespace PhaseForeign

namespace StrikeStateForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Strike)
QML_NAMED_ELEMENT(StrikeState)
} // namespace StrikeStateForeign
