/*
 * Looks a text up by its UTF-8 bytes and copies them into a key only when keeping it.
 */
#include "music/standin/TextPool.h"

QString TextPool::text(std::string_view utf8)
{
    if (const auto known = m_texts.find(utf8); known != m_texts.end())
        return known->second;
    QString made = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (m_texts.size() < limit)
        m_texts.emplace(std::string(utf8), made);
    return made;
}
