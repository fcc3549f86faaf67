// The matching key over a library's worth of name/artist pairs, beside the naive key
// (QString::toLower() + simplified()) that ignores full mappings, clusters and normalisation.
#include "court/Warrant.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <benchmark/benchmark.h>

#include <utility>

namespace {

using Pairs = QList<std::pair<QString, QString>>;
constexpr int pairCount = 100'000;

// Draws between 1 and `most` words, repeats allowed: bounded(5) yields 0 to 4, so a name has one
// to five. `most` must be at least 1 and `words` must not be empty.
QString phrase(QRandomGenerator &random, const QStringList &words, int most)
{
    QString text;
    const int count = 1 + int(random.bounded(most));
    // About one gap in eight is a double space, so that collapsing whitespace has real work to do.
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += random.bounded(8) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
        text += words.at(int(random.bounded(qsizetype(words.size()))));
    }
    return text;
}

Pairs makePairs(const QStringList &words)
{
    // The fixed seed gives the same pairs in every run, so timings can be compared between runs.
    QRandomGenerator random(20260307);
    Pairs pairs;
    pairs.reserve(pairCount);
    for (int i = 0; i < pairCount; ++i)
        pairs.append({phrase(random, words, 5), phrase(random, words, 3)});
    return pairs;
}

const Pairs &asciiPairs()
{
    static const Pairs pairs = makePairs({"Love", "the", "NIGHT", "Song", "of", "Fire", "Blue", "Moon", "Rock",
                                          "Heart", "Remastered", "(Live)", "-", "2009", "Band", "DJ", "feat.",
                                          "Me", "YOU", "Dance", "Radio\tEdit"});
    return pairs;
}

// Latin with accents (precomposed and combining), Cyrillic, CJK, emoji and a little ASCII.
const Pairs &mixedPairs()
{
    static const Pairs pairs = makePairs(
        {QStringLiteral("Café"), QStringLiteral("Beyonce\u0301"), QStringLiteral("Ölümsüz"), QStringLiteral("İstanbul"),
         QStringLiteral("STRAẞE"), QStringLiteral("Кино"), QStringLiteral("ГРУППА"), QStringLiteral("крови"),
         QStringLiteral("東京事変"), QStringLiteral("椎名林檎"), QStringLiteral("잔나비"), QStringLiteral("🎵"),
         QStringLiteral("👨‍👩‍👧"), QStringLiteral("Sigur\u00A0Rós"), QStringLiteral("Mañana"), QStringLiteral("Love"),
         QStringLiteral("NIGHT"), QStringLiteral("Ελλάδα"), QStringLiteral("ΟΔΟΣ")});
    return pairs;
}

QString naiveKey(const QString &name, const QString &artist)
{
    // The separator keeps the boundary between the fields: "a b" by "c" and "a" by "b c" would
    // otherwise both be able to end as the same text.
    return name.toLower().simplified() + QChar(0x241F) + artist.toLower().simplified();
}

template<typename Key>
void run(benchmark::State &state, const Pairs &pairs, Key key)
{
    // Timing starts at this loop; the pairs were already built while the caller evaluated its
    // arguments, so their making is not counted.
    for (auto _ : state) {
        for (const auto &[name, artist] : pairs)
            benchmark::DoNotOptimize(key(name, artist));
    }
    // Counts pairs rather than passes, so the reported rate is keys per second.
    state.SetItemsProcessed(state.iterations() * pairs.size());
}

// The full and the naive case share one static list, so both work on identical text.
void BM_FullKey_Ascii(benchmark::State &state) { run(state, asciiPairs(), &Warrant::key); }
void BM_NaiveKey_Ascii(benchmark::State &state) { run(state, asciiPairs(), &naiveKey); }
void BM_FullKey_Mixed(benchmark::State &state) { run(state, mixedPairs(), &Warrant::key); }
void BM_NaiveKey_Mixed(benchmark::State &state) { run(state, mixedPairs(), &naiveKey); }

} // namespace

// One iteration is all 100,000 pairs, so 1 ms here means 10 ns a key.
BENCHMARK(BM_FullKey_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveKey_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullKey_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveKey_Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
