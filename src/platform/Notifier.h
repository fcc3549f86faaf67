#pragma once

#include <QString>

// The desktop's notifications: a short word to the user while the window is out of sight. The office
// installs the desktop's own; tests install one that records what was said.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // Shown by the desktop; a later notice of the office replaces the one before it.
    virtual void notify(const QString &summary, const QString &body) = 0;

    static Notifier &instance() { return *slot(); }
    static void setInstance(Notifier *notifier) { slot() = notifier ? notifier : &none(); }

private:
    class None;
    static Notifier &none();
    static Notifier *&slot()
    {
        static Notifier *current = &none();
        return current;
    }
};

// Before the desktop's notifications are installed nothing is said.
class Notifier::None final : public Notifier
{
public:
    void notify(const QString &, const QString &) override {}
};

inline Notifier &Notifier::none()
{
    static None instance;
    return instance;
}
