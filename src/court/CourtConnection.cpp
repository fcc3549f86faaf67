#include "court/CourtConnection.h"

#include "court/CourtAddress.h"
#include "court/CourtLink.h"

#include <QCoreApplication>

#include <curl/curl.h>

#include <algorithm>

namespace {

// Curl's own time-outs stand behind the office's deadline, which always comes first.
constexpr int curlSlackMs = 50;

bool isToken(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return u > 0x20 && u < 0x7f && !QByteArrayView("\"(),/:;<=>?@[\\]{}").contains(c);
    });
}

// Curl sends a value as it is given, CR, LF and NUL included: those would let it say more than
// the caller meant.
bool isHeaderValue(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u < 0x20 && c != '\t') || u == 0x7f;
    });
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Names the connection frames the request with; curl lets a caller's own replace its own, which
// would make the request ambiguous.
bool isFramingName(QByteArrayView name)
{
    for (const auto framing : {"host", "content-length", "transfer-encoding", "connection"}) {
        if (sameName(name, framing))
            return true;
    }
    return false;
}

// Failures of the court's certificate: expired or not yet valid, another host's, signed by no
// authority trusted here (an intercepting proxy's among them), or no authorities to trust it by.
bool isUntrusted(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

curl_slist *append(curl_slist *list, const QByteArray &line, bool &ok)
{
    auto *longer = curl_slist_append(list, line.constData());
    if (!longer) {
        ok = false;
        return list;
    }
    return longer;
}

} // namespace

// What curl holds for one exchange; the handles go with it.
struct CourtConnection::Transfer
{
    CURL *easy = nullptr;
    CURLSH *share = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *resolve = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    Transfer()
        : easy(curl_easy_init())
        , share(curl_share_init())
    {
    }
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (share)
            curl_share_cleanup(share);
        curl_slist_free_all(headers);
        curl_slist_free_all(resolve);
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;
};

QByteArray CourtConnection::userAgent()
{
    return QByteArrayLiteral("Axwright/" AXWRIGHT_VERSION);
}

CourtConnection::CourtConnection(QObject *owner)
    : QObject(owner)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CourtConnection::deadlineReached);
}

CourtConnection::~CourtConnection()
{
    // The owner is going: whoever waits learns that no answer came.
    m_dying = true;
    finish({});
}

CourtConnection::Awaiter CourtConnection::exchange(const QNetworkRequest &request, const QByteArray &verb,
                                                   const QByteArray &body)
{
    Awaiter awaiter(m_outcome);
    if (m_started || isFinished())
        return awaiter;
    m_started = true;
    m_body = body;
    m_timeoutMs = request.transferTimeout() > 0 ? request.transferTimeout() : defaultTimeoutMs;
    m_deadline = QDeadlineTimer(m_timeoutMs, Qt::PreciseTimer);
    if (!CourtAddress::isPermitted(request.url())) {
        finish({CourtAnswer::Kind::NoAnswer, 0, {}, "the address is neither an https one nor this machine's"});
        return awaiter;
    }
    if (!isToken(verb)) {
        finish({CourtAnswer::Kind::NoAnswer, 0, {}, "the method is not a token"});
        return awaiter;
    }
    if (!start(request, verb))
        return awaiter;
    m_timer.start(m_timeoutMs);
    return awaiter;
}

bool CourtConnection::start(const QNetworkRequest &request, const QByteArray &verb)
{
    // The request's own headers as given and in their order, then the office's; a header that
    // could not be sent as given is never sent at all, and nothing leaves.
    QList<QByteArray> lines;
    bool ownAgent = false, ownAccept = false, ownExpect = false, ownType = false;
    for (const auto &name : request.rawHeaderList()) {
        const auto value = request.rawHeader(name);
        if (!isToken(name) || isFramingName(name) || !isHeaderValue(value)) {
            finish({CourtAnswer::Kind::NoAnswer, 0, {}, "a header could not be sent as given"});
            return false;
        }
        ownAgent |= sameName(name, "user-agent");
        ownAccept |= sameName(name, "accept");
        ownExpect |= sameName(name, "expect");
        ownType |= sameName(name, "content-type");
        // "Name;" is curl's way to send a header with an empty value.
        lines.append(value.isEmpty() ? name + ';' : name + ": " + value);
    }
    if (!ownAgent)
        lines.append("User-Agent: " + userAgent());
    lines.append("Connection: close");
    // An empty value removes what curl would add of its own: */*, 100-continue, a form's type.
    if (!ownAccept)
        lines.append("Accept:");
    if (!ownExpect)
        lines.append("Expect:");
    if (!ownType)
        lines.append("Content-Type:");

    m_transfer = std::make_unique<Transfer>();
    auto &transfer = *m_transfer;
    bool ok = transfer.easy && transfer.share;
    for (const auto &line : lines)
        transfer.headers = append(transfer.headers, line, ok);
    const auto &seam = CourtLink::testSeam();
    if (seam) {
        for (const auto &entry : seam->resolve)
            transfer.resolve = append(transfer.resolve, entry, ok);
    }
    if (!ok) {
        finish({CourtAnswer::Kind::NoAnswer, 0, {}, "curl could not be set up"});
        return false;
    }

    const auto url = request.url();
    const auto address = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toEncoded();
    CURL *easy = transfer.easy;
    // Names are resolved afresh for every exchange, in a cache of its own.
    curl_share_setopt(transfer.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_easy_setopt(easy, CURLOPT_SHARE, transfer.share);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs + curlSlackMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_timeoutMs + curlSlackMs));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CourtConnection::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CourtConnection::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // A court on this machine is reached directly, whatever proxy the environment names; any other
    // through the one curl's https_proxy, all_proxy and no_proxy name.
    if (CourtAddress::isLoopbackHost(url.host()))
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (transfer.resolve)
        curl_easy_setopt(easy, CURLOPT_RESOLVE, transfer.resolve);
    if (seam && !seam->authorities.isEmpty()) {
        curl_blob authorities{const_cast<char *>(seam->authorities.constData()), size_t(seam->authorities.size()),
                              CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &authorities);
    }
    if (verb == "GET" && m_body.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (verb == "HEAD" && m_body.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        // A body, even an empty one, goes with its length.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.constData());
        if (verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
    }

    m_link = &CourtLink::instance();
    if (!m_link->add(easy)) {
        finish({CourtAnswer::Kind::NoAnswer, 0, {}, "curl could not start the transfer"});
        return false;
    }
    return true;
}

size_t CourtConnection::onHeader(char *bytes, size_t size, size_t count, void *connection)
{
    auto *self = static_cast<CourtConnection *>(connection);
    const auto length = size * count;
    // Anything but the length given back ends the transfer; the verdict says why.
    if (self->m_checks.headerLine(QByteArrayView(bytes, qsizetype(length))) != AnswerChecks::Verdict::Reading)
        return 0;
    return length;
}

size_t CourtConnection::onBody(char *bytes, size_t size, size_t count, void *connection)
{
    auto *self = static_cast<CourtConnection *>(connection);
    const auto length = size * count;
    if (length > 0 && self->m_checks.bodyBytes(QByteArrayView(bytes, qsizetype(length))) != AnswerChecks::Verdict::Reading)
        return 0;
    return length;
}

void CourtConnection::transferDone(int result)
{
    const auto code = CURLcode(result);
    using Kind = CourtAnswer::Kind;
    switch (m_checks.verdict()) {
    case AnswerChecks::Verdict::NotHttp:
        finish({Kind::NotHttp, 0, {}});
        return;
    case AnswerChecks::Verdict::TooLarge:
        // The court did answer, with a status; only its body was past reason, and it is refused.
        finish({Kind::Http, m_checks.status(), {}});
        return;
    case AnswerChecks::Verdict::Broken:
        finish({Kind::NoAnswer, 0, {}, "the answer's head ran past its bound"});
        return;
    case AnswerChecks::Verdict::Reading:
        break;
    }
    if (code == CURLE_OK) {
        // Curl takes a head cut off before its blank line as an answer; the office does not.
        if (m_checks.headEnded())
            finish({Kind::Http, m_checks.status(), m_checks.takeBody()});
        else
            finish({Kind::NoAnswer, 0, {}, "the answer was cut off in its head"});
        return;
    }
    QByteArray reason(m_transfer ? m_transfer->error : "");
    if (reason.isEmpty())
        reason = curl_easy_strerror(code);
    if (isUntrusted(code)) {
        finish({Kind::Untrusted, 0, {}, reason});
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY) {
        // Bytes that do not begin like an HTTP answer (curl would take them as HTTP/0.9).
        finish({Kind::NotHttp, 0, {}, reason});
    } else if (code == CURLE_RECV_ERROR && reason.endsWith(" in chunked-encoding")) {
        // The chunks broke their framing; a chunk size longer than any number is past the bound.
        if (reason.startsWith("Too long hexadecimal number")) {
            m_checks.chunkPastTheBound();
            if (m_checks.verdict() == AnswerChecks::Verdict::TooLarge) {
                finish({Kind::Http, m_checks.status(), {}});
                return;
            }
        }
        finish({Kind::NotHttp, 0, {}, reason});
    } else {
        finish({Kind::NoAnswer, 0, {}, reason});
    }
}

void CourtConnection::abort()
{
    finish({});
}

void CourtConnection::deadlineReached()
{
    // A timer may wake a little early; the court is given its whole time.
    if (!m_deadline.hasExpired()) {
        m_timer.start(std::max<qint64>(1, m_deadline.remainingTime()));
        return;
    }
    finish({CourtAnswer::Kind::NoAnswer, 0, {}, "the time-out of " + QByteArray::number(m_timeoutMs) + " ms passed"});
}

void CourtConnection::finish(CourtAnswer answer)
{
    if (isFinished())
        return;
    m_outcome->answer = std::move(answer);
    m_timer.stop();
    if (m_transfer) {
        // Out of the multi handle first: curl closes the connection, then the handles go.
        if (m_link && m_transfer->easy)
            m_link->remove(m_transfer->easy);
        m_transfer.reset();
    }
    m_body = QByteArray();
    if (!m_dying)
        deleteLater();
    // Resumed from the event loop: the awaiting side may end its owner, and this connection with
    // it, which must not happen under the transfer's own callbacks.
    auto resume = [outcome = m_outcome] {
        if (auto waiter = std::exchange(outcome->waiter, {}))
            waiter.resume();
    };
    if (auto *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, resume, Qt::QueuedConnection);
    else
        resume();
}
