#pragma once

#include "demo/DemoFlag.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

class ExecutionEngine;
class WarrantOffice;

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

// Puts the engine and the office into the invented state (and, in capture mode, starts the capture).
void seed(ExecutionEngine &engine, WarrantOffice &office);

// The screens install the capture that seed() starts in capture mode.
void setCaptureStarter(std::function<void()> start);

} // namespace AxwrightDemo
