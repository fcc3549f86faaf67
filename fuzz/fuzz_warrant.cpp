// The court's answer to the warrant fetch: whole or nothing, and a key for every subject it yields.
#include "court/Warrant.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto envelope = WarrantEnvelope::decode(bytes); envelope && envelope->warrant) {
        for (const auto &subject : envelope->warrant->subjects) {
            const auto key = Warrant::key(subject.name, subject.artist);
            // Whatever the names hold, the separator stands between name and artist.
            if (!key.contains(QChar(0x241F)))
                std::abort();
        }
    }
    (void)Warrant::decode(bytes);
    return 0;
}
