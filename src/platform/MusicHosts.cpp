#include "platform/MusicHosts.h"

#include "music/MusicScripting.h"
#include "music/standin/StandInHost.h"

namespace {

// Each kind of host answers a maker when the setting is its kind, else an empty one. The most
// particular kinds come first; the stand-in takes any setting, so it stays last.
using HostChoice = ScriptHostMaker (*)(const QString &setting);
constexpr HostChoice hostChoices[] = {
    &StandInHost::choose,
};

} // namespace

QString MusicHosts::setting()
{
    return qEnvironmentVariable("AXWRIGHT_MUSIC_LIBRARY");
}

ScriptHostMaker MusicHosts::choose(const QString &setting)
{
    for (const HostChoice choice : hostChoices) {
        if (auto maker = choice(setting))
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
