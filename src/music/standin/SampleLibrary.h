#pragma once

#include "music/standin/MusicLibrary.h"

// A small made-up library to try the office on: twenty tracks, a Block of a dozen of them (one
// listed twice, one without an artist, one an hour long) and another playlist beside it.
class SampleLibrary
{
public:
    static MusicLibrary::Result<MusicLibrary::Done> fill(MusicLibrary &library);
};
