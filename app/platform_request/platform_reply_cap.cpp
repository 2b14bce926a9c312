#include "app/platform_request/platform_reply_cap.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

PlatformReplyCap::PlatformReplyCap(QNetworkReply *reply, std::optional<qint64> maxBytes,
                                   std::function<qint64()> received, std::function<void()> exceeded)
{
    if (!maxBytes)
        return;
    const qint64 cap = *maxBytes;
    auto report = std::make_shared<std::function<void()>>(std::move(exceeded));
    const auto once = [report] {
        if (const std::function<void()> exceed = std::exchange(*report, nullptr))
            exceed();
    };
    m_head = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, once] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > cap)
            once();
    });
    m_piece = QObject::connect(reply, &QNetworkReply::readyRead, reply,
                               [cap, once, received = std::move(received)] {
                                   if (received() > cap)
                                       once();
                               });
}

PlatformReplyCap::~PlatformReplyCap()
{
    QObject::disconnect(m_head);
    QObject::disconnect(m_piece);
}
