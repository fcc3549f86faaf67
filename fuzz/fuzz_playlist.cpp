// The Block's playlist as another player may have written it: every entry found on a line of its
// own, and a rewrite without any of them keeps every other line byte for byte.
#include "music/folder/Playlist.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *name : {"The Block.m3u8", "The Block.m3u"}) {
        const Playlist playlist = Playlist::parse(bytes, QString::fromLatin1(name));
        const auto &entries = playlist.entries();
        for (const auto &entry : entries) {
            (void)playlist.infoOf(entry);
            if (entry.line < 0 || entry.infoLine >= entry.line)
                std::abort();
        }
        // Nothing left out: the file as it was.
        if (playlist.without({}) != bytes)
            std::abort();
        if (!entries.isEmpty()) {
            const QByteArray shorter = playlist.without({0});
            if (shorter.size() >= bytes.size() && !bytes.isEmpty())
                std::abort();
        }
    }
    return 0;
}
