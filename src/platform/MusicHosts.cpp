#include "platform/MusicHosts.h"

#include "music/MusicScripting.h"
#include "music/RefusingHost.h"
#include "music/folder/FolderHost.h"
#include "music/standin/StandInHost.h"

#include <QDir>

namespace {

// Each kind of host answers a maker when the setting is its kind, else an empty one. The most
// particular kinds come first; the stand-in takes any setting, so it stays last.
using HostChoice = ScriptHostMaker (*)(const QString &setting);
constexpr HostChoice hostChoices[] = {
    &FolderHost::choose,
    &StandInHost::choose,
};

// The setting as a path: absolute, or from the home folder with "~/"; none for anything else,
// which would depend on where the office happened to be started (or read as an SQLite URI).
std::optional<QString> settingPath(const QString &setting)
{
    if (setting.isEmpty() || QDir::isAbsolutePath(setting))
        return setting;
    if (setting == QLatin1String("~") || setting.startsWith(QLatin1String("~/")))
        return QDir::homePath() + setting.mid(1);
    return std::nullopt;
}

} // namespace

QString MusicHosts::setting()
{
    return qEnvironmentVariable("AXWRIGHT_MUSIC_LIBRARY");
}

ScriptHostMaker MusicHosts::choose(const QString &setting)
{
    const auto path = settingPath(setting);
    if (!path) {
        const QString message = QStringLiteral("AXWRIGHT_MUSIC_LIBRARY is “%1”, which is neither an absolute path nor ~/…: "
                                               "name your music folder or library file by its full path.")
                                    .arg(setting);
        return [message] { return std::make_unique<RefusingHost>(message); };
    }
    for (const HostChoice choice : hostChoices) {
        if (auto maker = choice(*path))
            return maker;
    }
    return {};
}

std::function<std::unique_ptr<MusicScripting>()> MusicHosts::scriptingFactory()
{
    return [maker = choose(setting())]() -> std::unique_ptr<MusicScripting> {
        if (!maker)
            return nullptr;
        return MusicScripting::create(maker());
    };
}
