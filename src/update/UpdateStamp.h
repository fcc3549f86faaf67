#pragma once

#include <QString>
#include <optional>

// When the daily update check last asked, in seconds since 1970. It is state, not a preference, so it
// lives in the user's state folder ($XDG_STATE_HOME, else ~/.local/state); a stamp an older office
// left among the preferences is taken over once and removed there.
class UpdateStamp
{
public:
    // 0 when no check was ever made.
    [[nodiscard]] static double read();
    static void write(double seconds);
    // Forgets every stamp, the old place's included, so the next check is due.
    static void clear();
    // The file that keeps the stamp.
    [[nodiscard]] static QString filePath();

private:
    // The stamp now kept, when the preferences still held one.
    static std::optional<double> takeOverOldStamp();
};
