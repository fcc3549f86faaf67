#pragma once

class ExecutionEngine;
class WarrantOffice;
class UpdateCheck;
class DemoBridge;

// Hands the core's objects to QML under "Axwright.Core": Engine, Office, Updates, Demo.
// Each QML engine takes the objects that were current when it first asked for them, so a screen
// test can build a fresh engine and office for every case.
namespace CoreTypes {
// Registers the types once per process; safe to call again.
void registerTypes();
// The objects the next QML engine will see; returns the demonstration bridge made for them.
DemoBridge *setInstances(ExecutionEngine *engine, WarrantOffice *office, UpdateCheck *updates);
// The process's shared instances.
DemoBridge *useShared();
}
