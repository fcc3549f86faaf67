// The court's answer to a pairing claim.
#include "court/Warrant.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)OathAnswer::decode(bytes);
    return 0;
}
