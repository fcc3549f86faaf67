// The court's answer to the warrant fetch: whole or nothing, and every key it yields is well formed.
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
            // The separator stands between name and artist, and flattening never leaves a doubled blank.
            if (!key.contains(QChar(0x241F)) || key.contains(QLatin1String("  ")))
                std::abort();
            // The key is its own key's fixed point once lower-cased and flattened.
            const auto cut = key.indexOf(QChar(0x241F));
            if (Warrant::key(key.left(cut), key.mid(cut + 1)) != key)
                std::abort();
        }
    }
    (void)Warrant::decode(bytes);
    return 0;
}
