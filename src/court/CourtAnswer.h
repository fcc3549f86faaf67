#pragma once

#include <QByteArray>

// One request to the court and what came back, sorted the way the office reacts to it.
struct CourtAnswer
{
    enum class Kind
    {
        NoAnswer, // no connection, a reset, the time-out, or an answer cut short
        NotHttp,  // something answered, but not in HTTP
        Http,
    };

    Kind kind = Kind::NoAnswer;
    int status = 0;
    QByteArray body;

    [[nodiscard]] bool isHttp(int code) const { return kind == Kind::Http && status == code; }
    // For the log: what kind of answer came, never its body (a claim's answer carries the token).
    [[nodiscard]] QByteArray described() const
    {
        switch (kind) {
        case Kind::NoAnswer:
            return QByteArrayLiteral("no answer");
        case Kind::NotHttp:
            return QByteArrayLiteral("an answer that is not HTTP");
        case Kind::Http:
            break;
        }
        return QByteArrayLiteral("status ") + QByteArray::number(status);
    }
};
