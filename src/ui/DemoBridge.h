#pragma once

#include "demo/Demonstration.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ExecutionEngine;
class WarrantOffice;
class QQmlEngine;
class QJSEngine;

// The demonstration as the screens see it: the flag, entering and leaving, the court's store page.
class DemoBridge : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Demo)
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QUrl courtURL READ courtURL CONSTANT)
    // Launched to draw a picture of a scene: the window shows its content alone, as the tour's
    // pictures are framed.
    Q_PROPERTY(bool picturing READ picturing CONSTANT)

public:
    DemoBridge(ExecutionEngine *engine, WarrantOffice *office, QObject *parent = nullptr);
    // The bridge made for the objects current when this QML engine first asks (CoreTypes).
    static DemoBridge *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool active() const;
    [[nodiscard]] QUrl courtURL() const;
    [[nodiscard]] static bool picturing();

    // "OBSERVE A DEMONSTRATION": the flag, then the seed.
    Q_INVOKABLE void observe();
    // The content's first appearance while the flag is already set.
    Q_INVOKABLE void seed();
    // "LEAVE THE DEMONSTRATION": the flag cleared, the engine adjourned, the office restored.
    Q_INVOKABLE void leave();
    // "VISIT THE COURT".
    Q_INVOKABLE void visitCourt();

    // The substitution the bridge enters and leaves.
    [[nodiscard]] Demonstration &demonstration() { return m_demonstration; }

    // Re-read the flag after something outside the screens changed it.
    void notifyActiveChanged();

    // Asked before the demonstration is left: true when this process may go on as the office;
    // false when another office is running and this process hands over to it instead. Unset: true.
    static void setLeavingGuard(std::function<bool()> mayBecomeTheOffice);

Q_SIGNALS:
    void activeChanged();

private:
    void setActive(bool active);
    ExecutionEngine *m_engine;
    WarrantOffice *m_office;
    Demonstration m_demonstration;
};
