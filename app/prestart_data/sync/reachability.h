#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

enum class Reachable { yes, no, captivePortal };

struct ReachabilityResult
{
    Reachable reachable = Reachable::no;
    std::optional<QString> message;
};

// Whether the platform itself answers: an unauthenticated GET of the handset
// sync endpoint, which the platform refuses with 401 or 403. Any other
// status is a network answering in its place (a captive portal); no reply
// is no connection. A verdict is reused for 30 seconds unless forced.
class Reachability
{
public:
    explicit Reachability(const QString &platformOrigin);

    QCoro::Task<ReachabilityResult> check(bool force, QDateTime now = QDateTime::currentDateTime());
    // The next check probes, forced or not.
    void invalidate();

private:
    struct Held
    {
        ReachabilityResult result;
        QDateTime at;
    };
    static QCoro::Task<ReachabilityResult> checkWith(std::shared_ptr<QNetworkAccessManager> network,
                                                     QUrl probeUrl,
                                                     std::shared_ptr<std::optional<Held>> held,
                                                     bool force, QDateTime now);

    QUrl m_probe;
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::shared_ptr<std::optional<Held>> m_held;
};
