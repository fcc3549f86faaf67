#pragma once

#include <QString>

// Why the stand-in library could not do what was asked, with a message a person can read.
struct LibraryError
{
    enum class Kind {
        NoLibrary,     // no library file at the path
        NotALibrary,   // the file is not a library of ours (not SQLite, another schema, a newer version)
        Busy,          // another writer kept the library locked past the time allowed
        NoSuchObject,  // the track or playlist asked for does not exist
        AlreadyExists, // what was to be created exists already
        BadInput,      // a value the library does not accept
        Failed,        // the file system or the database failed otherwise
    };

    Kind kind = Kind::Failed;
    QString message;
};
