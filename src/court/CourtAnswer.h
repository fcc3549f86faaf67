#pragma once

#include <QByteArray>

// One request to the court and what came back, sorted the way the office reacts to it.
struct CourtAnswer
{
    enum class Kind
    {
        NoAnswer,  // no connection, a reset, the time-out, or an answer cut short
        Untrusted, // https, and the court's certificate was not trusted: expired, another host's,
                   // or signed by no authority this machine trusts; nothing was sent
        NotHttp,   // something answered, but not in HTTP
        Http,
    };

    Kind kind = Kind::NoAnswer;
    int status = 0;
    QByteArray body;
    // Why there was no answer, in the transport's words, for the log (empty when unknown). It
    // never holds a header or a body.
    QByteArray reason = {};

    [[nodiscard]] bool isHttp(int code) const { return kind == Kind::Http && status == code; }
    // For the log: what kind of answer came and why, never its body (a claim's answer carries the
    // token).
    [[nodiscard]] QByteArray described() const
    {
        QByteArray text;
        switch (kind) {
        case Kind::NoAnswer:
            text = QByteArrayLiteral("no answer");
            break;
        case Kind::Untrusted:
            text = QByteArrayLiteral("a court whose certificate was not trusted");
            break;
        case Kind::NotHttp:
            text = QByteArrayLiteral("an answer that is not HTTP");
            break;
        case Kind::Http:
            text = QByteArrayLiteral("status ") + QByteArray::number(status);
            break;
        }
        if (!reason.isEmpty())
            text += QByteArrayLiteral(" (") + reason + ')';
        return text;
    }
};
