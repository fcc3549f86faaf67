// The office's window on a real X server under a real window manager (openbox), as a user on a
// 1366 × 768 screen meets it: a plain and a demonstration launch fit the screen, frame and all, and
// a window the user resized and moved comes back so after a restart. The office runs as it is
// installed, on a session bus and in a home of this test's own.

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// initTestCase() compares the real root window with this size, so the checks against it hold for
// the server in use.
const QRect screen(0, 0, 1366, 768);

// A snapshot by value, still usable after the process has ended. Frame and client are equal when
// the window manager reports a frame of zero width on all sides.
struct Placed
{
    xcb_window_t window = 0;
    QRect client; // in root coordinates
    QRect frame;  // the client with the window manager's frame around it
};

} // namespace

class tst_WindowX : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_manager;
    QProcess m_bus;
    // Read from the daemon in initTestCase() and handed on by environment(), so the office can be
    // launched only after that.
    QString m_busAddress;
    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;

    // Creates the atom if the server does not have it yet; XCB_ATOM_NONE comes back only when the
    // request fails.
    xcb_atom_t atom(const char *name)
    {
        const auto cookie = xcb_intern_atom(m_x, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(m_x, cookie, nullptr),
                                                                             &std::free);
        return reply ? reply->atom : XCB_ATOM_NONE;
    }

    // Returns at most the first 16 values. The list is empty when the property is missing, has
    // another type or is not made of 32-bit items, so callers check its size before they index it.
    QList<uint32_t> cardinals(xcb_window_t window, const char *name, xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        const auto cookie = xcb_get_property(m_x, 0, window, atom(name), type, 0, 16);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(m_x, cookie, nullptr),
                                                                              &std::free);
        QList<uint32_t> values;
        if (!reply || reply->format != 32)
            return values;
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        // The length is in bytes: four frame extents are 16 bytes, which gives 4 values.
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            values << data[i];
        return values;
    }

    // The mapped client window of that process, with its geometry and frame.
    std::optional<Placed> placedWindowOf(qint64 pid)
    {
        // The window manager keeps this list on the root window, so a window it has not taken over
        // yet is not found.
        const auto clients = cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        for (const auto window : clients) {
            const auto owner = cardinals(window, "_NET_WM_PID");
            if (owner.isEmpty() || owner.first() != uint32_t(pid))
                continue;
            const auto extents = cardinals(window, "_NET_FRAME_EXTENTS");
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, window), nullptr), &std::free);
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, window), nullptr), &std::free);
            // Geometry gives a position relative to the parent, which may be the window manager's
            // frame, so the client's corner is translated to root coordinates.
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
                xcb_translate_coordinates_reply(m_x, xcb_translate_coordinates(m_x, window, m_root, 0, 0), nullptr),
                &std::free);
            // A window can vanish or still be unmapped between these requests. It is passed over
            // then, and polling callers simply ask again.
            if (extents.size() != 4 || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !at)
                continue;
            Placed placed;
            placed.window = window;
            // With extents 1, 1, 20, 5 a client at 150,60 of 820 × 690 gets a frame at 149,40 of
            // 822 × 715.
            placed.client = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
            // Left, right, top, bottom.
            placed.frame = placed.client.adjusted(-int(extents.at(0)), -int(extents.at(2)), int(extents.at(1)),
                                                  int(extents.at(3)));
            return placed;
        }
        return std::nullopt;
    }

    // Each launch gets the same home, so what the first office saves is there for the second. The
    // XDG paths are set one by one because inherited values would take precedence over HOME.
    [[nodiscard]] QProcessEnvironment environment() const
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        const auto home = m_dir.filePath(QStringLiteral("home"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // An inherited scale factor would change the window's size in pixels, and the tests
        // compare pixels.
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        environment.insert(QStringLiteral("AXWRIGHT_COURT_URL"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("AXWRIGHT_MUSIC_LIBRARY"), home + QStringLiteral("/library.sqlite"));
        return environment;
    }

    // The caller owns the process; null means that it did not start within ten seconds. Its output
    // goes straight to the test's own.
    std::unique_ptr<QProcess> launch(const QStringList &arguments)
    {
        auto office = std::make_unique<QProcess>();
        office->setProcessEnvironment(environment());
        office->setProcessChannelMode(QProcess::ForwardedChannels);
        office->start(QDir(qEnvironmentVariable("AXWRIGHT_BIN_DIR")).filePath(QStringLiteral("axwright")), arguments);
        return office->waitForStarted(10000) ? std::move(office) : nullptr;
    }

    // Asks the office to quit first and kills it only after ten seconds. Either way it waits, so
    // the process is gone before the test goes on.
    static void end(QProcess &office)
    {
        office.terminate();
        if (!office.waitForFinished(10000)) {
            office.kill();
            office.waitForFinished();
        }
    }

    // The window once the window manager framed it and the office fitted it to the screen; none when
    // that never comes.
    std::optional<Placed> fitted(qint64 pid)
    {
        std::optional<Placed> now;
        const bool inside = QTest::qWaitFor([&] {
            // Asked afresh at each poll, as the window may appear, gain its frame and be resized
            // in separate steps. A frame equal to the client counts as not framed yet.
            now = placedWindowOf(pid);
            return now && now->frame != now->client && screen.contains(now->frame);
        }, 30000);
        // Tells a window that stood wrong from one that was missing at the last look, for which
        // nothing is printed.
        if (!inside && now)
            qWarning("last seen at %d,%d %dx%d", now->frame.x(), now->frame.y(), now->frame.width(), now->frame.height());
        return inside ? now : std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "run under xvfb-run");
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("run"))));
        // The XDG rules want the runtime directory open to its owner alone, and mkpath() leaves
        // the mode to the umask.
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_x = xcb_connect(nullptr, nullptr);
        QVERIFY(m_x && !xcb_connection_has_error(m_x));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> root(
            xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, m_root), nullptr), &std::free);
        QVERIFY(root);
        QCOMPARE(QRect(0, 0, root->width, root->height), screen);

        m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY2(m_manager.waitForStarted(), "openbox does not start");
        // A started process is not yet a working window manager. This property appears on the root
        // once it has taken charge; a window opened earlier might be seen without a frame.
        QTRY_VERIFY_WITH_TIMEOUT(!cardinals(m_root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).isEmpty(), 20000);

        const auto config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        // Closed before the daemon starts, so the buffered text is on disk when the daemon reads
        // it.
        file.close();
        // Without forking, the daemon stays the child that cleanupTestCase() can end, and it
        // prints its address on standard output for the lines below.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon does not start");
        // Output may arrive in pieces, so this goes on until a whole line is there and fails if
        // the daemon exits or stays silent.
        while (!m_bus.canReadLine())
            QVERIFY2(m_bus.waitForReadyRead(), "dbus-daemon gives no address");
        m_busAddress = QString::fromUtf8(m_bus.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        if (m_x)
            xcb_disconnect(m_x);
        for (auto *process : {&m_manager, &m_bus}) {
            process->terminate();
            process->waitForFinished();
        }
    }

    void aDemonstrationFitsTheScreen()
    {
        auto office = launch({QStringLiteral("-AxwrightDemo")});
        QVERIFY(office);
        const auto placed = fitted(office->processId());
        // Ended before the check, because a failed QVERIFY2 leaves the function at once.
        end(*office);
        QVERIFY2(placed, "the demonstration's window never stood inside the screen, frame and all");
        // As much of the capture's frame as the screen holds.
        QCOMPARE(placed->frame.height(), screen.height());
    }

    void theOfficeFitsAndComesBackAfterARestart()
    {
        auto office = launch({});
        QVERIFY(office);
        auto placed = fitted(office->processId());
        QVERIFY2(placed, "the office's window never stood inside the screen, frame and all");

        // The user makes it smaller and moves it, as the window manager carries out.
        const QRect chosen(150, 60, 820, 690);
        // The server reads the values in the order of the mask bits: x, y, width, height.
        const uint32_t values[] = {uint32_t(chosen.x()), uint32_t(chosen.y()), uint32_t(chosen.width()),
                                   uint32_t(chosen.height())};
        // The window manager intercepts this request and decides on the final place, as it does
        // for any client it manages.
        xcb_configure_window(m_x, placed->window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(m_x);
        // Only the size is waited for, since the window manager may put the corner elsewhere than
        // asked.
        QTRY_VERIFY_WITH_TIMEOUT(placedWindowOf(office->processId())
                                     && placedWindowOf(office->processId())->client.size() == chosen.size(),
                                 20000);
        // The geometry actually reached, not the one asked for, is what the restart must bring
        // back.
        const QRect before = placedWindowOf(office->processId())->client;

        // Closed as the window manager's close button closes it.
        xcb_client_message_event_t close{};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = placed->window;
        close.type = atom("WM_PROTOCOLS");
        // The first item names the protocol, the second carries the time, as the window manager
        // conventions lay down for a close request.
        close.data.data32[0] = atom("WM_DELETE_WINDOW");
        close.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server hands the event to the client that created the
        // window, here the office.
        xcb_send_event(m_x, 0, placed->window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&close));
        xcb_flush(m_x);
        // The first office has to be gone before the second starts, so that they do not share the
        // home at the same time.
        QVERIFY(office->waitForFinished(20000));
        QCOMPARE(office->exitStatus(), QProcess::NormalExit);

        auto again = launch({});
        QVERIFY(again);
        QVERIFY(QTest::qWaitFor([&] {
            // From here on placed describes the second office's window. The last check uses it
            // after that process has ended.
            placed = placedWindowOf(again->processId());
            return placed && placed->client == before;
        }, 30000));
        end(*again);
        QVERIFY(screen.contains(placed->frame));
    }
};

// The test opens no Qt window and speaks to the server through xcb alone, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_WindowX)
#include "tst_windowx.moc"
