/*
 * Turns a fixed table of made-up tracks into a library with two playlists. The rows are first
 * copied into LibraryTrack values and added in one call; the IDs that come back then fill the
 * Block and a second playlist, picked by two lists of table positions. Tracks have to go in before
 * playlists, since playlists are filled by ID. The first step that fails ends the run with its
 * error, and the later steps are not tried.
 */
#include "music/standin/SampleLibrary.h"

namespace {

struct SampleTrack
{
    const char *name;
    const char *artist; // null: Music has no artist for it
    const char *album;  // null: no album
    int year;           // 0: no year
    double duration;    // below 0: no duration
};

// Invented titles and makers, none of them real.
constexpr SampleTrack sampleTracks[] = {
    {"Lanterns Over Vell", "The Quiet Ferrymen", "Harbour Lights", 2014, 221.0},
    {"Paper Orchard", "Mira Solenne", "Paper Orchard", 2019, 198.4},
    {"Drift Signal", "Coastline Ensemble", "Low Tide Radio", 2008, 254.0},
    {"Small Hours Waltz", "The Quiet Ferrymen", "Harbour Lights", 2014, 187.0},
    {"Copper Wire Heart", "Dunmore & Pell", "Switchyard", 2011, 243.6},
    {"Untuned Piano No. 4", nullptr, "Found Sounds", 2002, 132.0},
    {"Evening at Marrow Street", "Ilse Varga", nullptr, 0, 305.0},
    {"Glass Canal", "Mira Solenne", "Paper Orchard", 2019, 176.0},
    {"The Long Descent (Live)", "Orrin Blackwater Trio", "Nights at the Kestrel", 1997, 3725.0},
    {"Salt and Sparrows", "Coastline Ensemble", "Low Tide Radio", 2008, 212.0},
    {"Café Lumière", "Élodie Marchetti", "Rues Pâles", 2016, 199.0},
    {"Overpass Hymn", "Dunmore & Pell", "Switchyard", 2011, 268.0},
    {"Slow Kettle", "Hattie Brune", "Kitchen Songs", 2021, 141.0},
    {"Northbound, Eventually", "The Quiet Ferrymen", "Harbour Lights", 2014, 233.0},
    {"Moth Choir", "Ilse Varga", "Moth Choir", 2023, 260.0},
    {"Bellwether", "Orrin Blackwater Trio", "Nights at the Kestrel", 1997, 412.0},
    {"Rain on Tin", "Hattie Brune", "Kitchen Songs", 2021, 95.0},
    {"Fieldnotes", "Coastline Ensemble", nullptr, 2005, 187.0},
    {"Sundial", "Mira Solenne", "Sundial", 2024, 222.0},
    {"Quarry Lake", "Dunmore & Pell", "Switchyard", 2011, -1.0},
};

// Positions in the list above, counted from 0; "Copper Wire Heart" stands in The Block twice.
constexpr int blockItems[] = {0, 2, 4, 5, 6, 8, 10, 12, 4, 14, 15, 17, 19};
// Positions 4 and 10, "Copper Wire Heart" and "Café Lumière", stand in The Block as well.
constexpr int driveItems[] = {1, 4, 7, 10, 13};

// The texts are UTF-8, as "Café Lumière" needs; a null pointer becomes an unset value, not an
// empty text.
std::optional<QString> maybe(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

MusicLibrary::Result<MusicLibrary::Done> SampleLibrary::fill(MusicLibrary &library)
{
    QList<LibraryTrack> tracks;
    for (const SampleTrack &sample : sampleTracks) {
        LibraryTrack track;
        track.name = QString::fromUtf8(sample.name);
        track.artist = maybe(sample.artist);
        track.album = maybe(sample.album);
        // "Evening at Marrow Street" has year 0, so its year stays unset.
        if (sample.year != 0)
            track.year = sample.year;
        // Zero would count as a real duration; the -1.0 of "Quarry Lake" leaves the field unset.
        if (sample.duration >= 0)
            track.duration = sample.duration;
        tracks.append(track);
    }
    auto added = library.addTracks(tracks);
    if (!added)
        return added.error();
    // Both position lists rely on these IDs standing in the order of sampleTracks, one for each
    // row.
    const QStringList &ids = added.value();

    auto block = library.createBlock();
    if (!block)
        return block.error();
    QStringList blockIDs;
    // Position 4 comes up twice, so 13 IDs are passed for 12 different tracks.
    for (int position : blockItems)
        blockIDs.append(ids.at(position));
    auto filled = library.addToPlaylist(block.value(), blockIDs);
    if (!filled)
        return filled.error();

    auto drive = library.createPlaylist(QStringLiteral("Late Night Drive"));
    if (!drive)
        return drive.error();
    QStringList driveIDs;
    for (int position : driveItems)
        driveIDs.append(ids.at(position));
    return library.addToPlaylist(drive.value(), driveIDs);
}
