#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

namespace qel::security {

// How long a request may take and how much of an answer is kept. The defaults are what the
// refresh request uses; tests shorten the times so that a silent server does not hold them up.
struct HttpLimits
{
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    qsizetype maxAnswerBytes = 1024 * 1024;
};

// One form-encoded POST to the security server, synchronous. Every outcome is folded into the
// returned text: the answer's body; the status in decimal for 400 and above; "800" when the server
// reports "QEL Error:" in a header; "800 <reason>" when the exchange itself fails; empty text for an
// address that is not http(s) and for a redirect that cannot be followed. One 301/302/303 redirect
// to a plain http address is followed with a GET; nothing further.
class HttpSession
{
public:
    // Called about every kWaitSlice while a request waits for the server (its connection, its
    // answer), so that a caller's window can repaint.
    using Waiting = std::function<void()>;
    static constexpr std::chrono::milliseconds kWaitSlice{50};

    explicit HttpSession(HttpLimits limits = {}, Waiting waiting = {});

    QString post(const QString& url, const QByteArray& body, const QString& user = {},
                 const QString& password = {}) const;

private:
    HttpLimits m_limits;
    Waiting m_waiting;
};

} // namespace qel::security
