#include "platform/MusicHosts.h"

#include "music/MusicHost.h"
#include "music/MusicVoice.h"
#include "music/folder/FolderHost.h"
#include "music/standin/MusicLibrary.h"
#include "music/standin/StandInHost.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A setting the office cannot take: every read says what is wrong with it, and nothing is struck.
class RefusedSetting final : public MusicHost
{
public:
    explicit RefusedSetting(QString message) : m_fault{MusicFault::generalError, std::move(message)} {}

    QCoro::Task<BlockRead> readBlock() override { co_return BlockRead::failed(BlockRead::Kind::Unavailable, m_fault); }
    QCoro::Task<StrikeAnswer> strike(CondemnedTrack) override
    {
        co_return StrikeAnswer::failed(StrikeAnswer::Kind::Fault, m_fault);
    }
    const MusicVoice &voice() const override { return MusicVoice::office(); }
    LibraryPlace libraryPlace() const override { return {}; }

private:
    MusicFault m_fault;
};

// The setting as a path: absolute, or from the home folder with "~/"; none for anything else,
// which would depend on where the office happened to be started (or read as an SQLite URI).
std::optional<QString> settingPath(const QString &setting)
{
    if (QDir::isAbsolutePath(setting))
        return setting;
    if (setting == QLatin1String("~") || setting.startsWith(QLatin1String("~/")))
        return QDir::homePath() + setting.mid(1);
    return std::nullopt;
}

QString desktopMusicFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/Music") : folder;
}

} // namespace

QString MusicHosts::setting()
{
    return qEnvironmentVariable("AXWRIGHT_MUSIC_LIBRARY");
}

std::unique_ptr<MusicHost> MusicHosts::choose(const QString &setting)
{
    // Unset, the desktop's own music: its missing-Block screen says where to put The Block.
    if (setting.isEmpty())
        return std::make_unique<FolderHost>(desktopMusicFolder());
    const auto path = settingPath(setting);
    if (!path)
        return std::make_unique<RefusedSetting>(
            QStringLiteral("AXWRIGHT_MUSIC_LIBRARY is “%1”, which is neither an absolute path nor ~/…: "
                           "name your music folder or library file by its full path.")
                .arg(setting));
    if (QFileInfo(*path).isDir())
        return std::make_unique<FolderHost>(*path);
    return std::make_unique<StandInHost>(*path, MusicLibrary::defaultTimeoutMs());
}
