#pragma once

#include "court/Warrant.h"
#include "records/CondemnedTrack.h"
#include "demo/DemoFlag.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

// The demonstration: invented subjects, the seeded office, and the scenes the capture renders.
namespace AxwrightDemo {

struct Subject
{
    QString name;
    QString artist;
    QString album;
    qint32 year = 0;
    QString time;
};

// The subjects the invented warrant names, and the further ones on the invented Block.
const QList<Subject> &named();
const QList<Subject> &standing();

// The companion app's store page: AXWRIGHT_STORE_URL, else the built-in address.
QUrl courtURL();

// The invented office, as a value the engine takes in whole.
struct InventedState
{
    bool capturing = false; // launched for a picture: the scene is the one asked for
    QString scene;          // "frontispiece", "roster", "executing" or "aftermath"
    QString token;          // the office need only believe it is paired; never sent anywhere
    Warrant warrant;
    QList<CondemnedTrack> roster;
    QSet<QString> marked;
    int warrantNamedCount = 0;
};
[[nodiscard]] InventedState inventedState();

// Starts the capture the screens installed, if any.
void startCapture();

// The screens install the capture that seed() starts in capture mode.
void setCaptureStarter(std::function<void()> start);

} // namespace AxwrightDemo
