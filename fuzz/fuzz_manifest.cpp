// The release manifest the update check reads.
#include "update/UpdateCheck.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)UpdateCheck::Manifest::decode(bytes);
    return 0;
}
