#include "music/standin/TextPool.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

QString TextPool::text(std::string_view utf8)
{
    if (const auto known = m_texts.find(utf8); known != m_texts.end())
        return known->second;
    QString made = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (m_texts.size() < limit)
        m_texts.emplace(std::string(utf8), made);
    return made;
}

std::pair<QString, QString> TextPool::textPair(std::string_view first, std::string_view second)
{
    const auto ascii = [](char c) { return uchar(c) < 0x80; };
    if (!std::all_of(first.begin(), first.end(), ascii))
        return {QString::fromUtf8(first.data(), qsizetype(first.size())), QString::fromUtf8(second.data(), qsizetype(second.size()))};
    // Decoded in one go as "first NUL second": each text then ends in a NUL of its own, as a
    // QString's data must.
    QVarLengthArray<char, 256> bytes;
    bytes.append(first.data(), qsizetype(first.size()));
    bytes.append('\0');
    bytes.append(second.data(), qsizetype(second.size()));
    QString head = QString::fromUtf8(bytes.constData(), bytes.size());
    // A QString may start anywhere in its block, as one does once its front is removed; the copy
    // shares the block by its count, so either text is copied out before it is changed.
    QString tail = head;
    const auto split = qsizetype(first.size());
    tail.data_ptr().ptr += split + 1;
    tail.data_ptr().size -= split + 1;
    head.data_ptr().size = split;
    return {std::move(head), std::move(tail)};
}
