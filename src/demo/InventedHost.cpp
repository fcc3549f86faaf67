#include "demo/InventedHost.h"

#include "demo/AxwrightDemo.h"
#include "music/MusicVoice.h"

QCoro::Task<BlockRead> InventedHost::readBlock()
{
    // The Block as the seed has it, the absent subject left out: the warrant names it, the Block does not.
    QList<CondemnedTrack> tracks;
    for (const auto &track : AxwrightDemo::inventedState().roster) {
        if (!track.isAbsent())
            tracks.append(track);
    }
    co_return BlockRead::of(std::move(tracks));
}

QCoro::Task<StrikeAnswer> InventedHost::strike(CondemnedTrack)
{
    co_return StrikeAnswer::of(StrikeAnswer::Kind::Struck);
}

const MusicVoice &InventedHost::voice() const
{
    return m_library ? m_library->voice() : MusicVoice::office();
}
