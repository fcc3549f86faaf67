// Start-up of the office to the first drawn frame of its opening screen, beside a minimal Qt Quick
// window built the same way, as whole processes, alternately, in the same run. Each child is timed
// from just before it is launched to its first frame, read on the monotonic clock it shares with
// the parent; the time to its exit, teardown included, is a second figure.
//
//   ui_bench_startup                 times both (benchmark flags apply; --runs=N child runs of each)
//   ui_bench_startup --child office  opens the office, prints the clock at its first frame, exits
//   ui_bench_startup --child minimal opens a bare window, prints the clock at its first frame, exits

#include "OfficeStart.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>

Q_IMPORT_QML_PLUGIN(AxwrightPlugin)

namespace {

int g_runs = 20;
const char *g_self = nullptr;

const char firstFrameMark[] = "first-frame-ns=";

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The window's first frame is noted on standard output, then ends the process.
void exitAtFirstFrame(QQmlApplicationEngine &engine)
{
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, qApp, [](QObject *object, const QUrl &) {
        auto *window = qobject_cast<QQuickWindow *>(object);
        if (!window) {
            QCoreApplication::exit(2);
            return;
        }
        // Read on the thread that swapped, before anything else is queued.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, qApp,
            [] {
                static std::atomic_flag noted;
                if (noted.test_and_set())
                    return;
                std::printf("%s%lld\n", firstFrameMark, static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    });
}

// The office starts exactly as main() starts it.
int office(char *argv0)
{
    char *argv[] = {argv0, nullptr};
    int argc = 1;
    return OfficeStart::run(argc, argv, [](QQmlApplicationEngine &engine, SingleInstance &) { exitAtFirstFrame(engine); });
}

// A bare window, with the application named and styled as main() does.
int minimal(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    OfficeStart::nameApplication();
    OfficeStart::setLook();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    exitAtFirstFrame(engine);
    engine.loadData("import QtQuick\nWindow { visible: true; width: 1000; height: 760; color: \"#0a0a0a\"\n"
                    "    Text { anchors.centerIn: parent; text: \"THE AXWRIGHT\"; color: \"#ede6d6\" } }\n");
    if (engine.rootObjects().isEmpty())
        return 3;
    return app.exec();
}

struct ChildTimes
{
    double firstFrameMs = -1; // negative when the child failed
    double exitMs = -1;
};

// One child process, from just before its launch to its first frame and to its exit, in milliseconds.
ChildTimes timeChild(const QString &which, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = monotonicNs();
    process.start(QString::fromLocal8Bit(g_self), {QStringLiteral("--child"), which});
    const bool finished = process.waitForFinished(60000);
    const qint64 ended = monotonicNs();
    ChildTimes times;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return times;
    for (const auto &line : process.readAllStandardOutput().split('\n')) {
        if (!line.startsWith(firstFrameMark))
            continue;
        bool ok = false;
        const qint64 frame = line.mid(qsizetype(sizeof firstFrameMark - 1)).toLongLong(&ok);
        if (ok && frame >= launched) {
            times.firstFrameMs = double(frame - launched) / 1e6;
            times.exitMs = double(ended - launched) / 1e6;
        }
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

void BM_StartUpToFirstFrame(benchmark::State &state)
{
    // The office starts on a home of its own, never the user's, and reaches no court.
    QTemporaryDir home;
    auto environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    // Its lock and socket too, or a running office would take the launch's hand-off; on a memory
    // file system where there is one, as a desktop's runtime folder is.
    QTemporaryDir runtime(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/axwright-bench-XXXXXX")
                                                                       : home.filePath(QStringLiteral("runtime-XXXXXX")));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("AXWRIGHT_COURT_URL"), QStringLiteral("http://127.0.0.1:9"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // A first run of each warms the disk cache for both alike.
    timeChild(QStringLiteral("office"), environment);
    timeChild(QStringLiteral("minimal"), environment);

    std::vector<double> office, minimal, officeExit, minimalExit;
    for (auto _ : state) {
        for (int i = 0; i < g_runs; ++i) {
            const auto a = timeChild(QStringLiteral("office"), environment);
            const auto b = timeChild(QStringLiteral("minimal"), environment);
            if (a.firstFrameMs < 0 || b.firstFrameMs < 0) {
                state.SkipWithError("a child run failed");
                return;
            }
            office.push_back(a.firstFrameMs);
            minimal.push_back(b.firstFrameMs);
            officeExit.push_back(a.exitMs);
            minimalExit.push_back(b.exitMs);
        }
        state.SetIterationTime(median(office) / 1000.0);
    }
    const double officeMedian = median(office), minimalMedian = median(minimal);
    state.counters["office_ms"] = officeMedian;
    state.counters["minimal_ms"] = minimalMedian;
    state.counters["ratio"] = minimalMedian > 0 ? officeMedian / minimalMedian : 0;
    // To the process's exit, teardown included.
    const double officeExitMedian = median(officeExit), minimalExitMedian = median(minimalExit);
    state.counters["office_exit_ms"] = officeExitMedian;
    state.counters["minimal_exit_ms"] = minimalExitMedian;
    state.counters["exit_ratio"] = minimalExitMedian > 0 ? officeExitMedian / minimalExitMedian : 0;
    state.counters["runs"] = double(office.size());
}
BENCHMARK(BM_StartUpToFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return std::strcmp(argv[2], "office") == 0 ? office(argv[0]) : minimal(argc, argv);
    g_self = argv[0];
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_runs = std::max(1, std::atoi(argv[i] + 7));
        else
            rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
