#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class OnlinePrestartApi;

// The replies of the platform's pre-start history, checked whole: a reply
// that is not exactly what the screens read is refused with an
// OnlinePrestartException. The checks run without a client so that they can
// be fuzzed.
namespace prestart_history {

inline const QString kCompletedChanged
    = QStringLiteral("Your account changed. Reopen completed pre-starts.");
inline const QString kCompletedIncomplete
    = QStringLiteral("The platform returned incomplete pre-start history. Please refresh.");
inline const QString kAssetChanged
    = QStringLiteral("Your account changed. Reopen this asset’s pre-starts.");
inline const QString kAssetIncomplete
    = QStringLiteral("The platform returned incomplete asset pre-start history. Please refresh.");
inline const QString kInvalidFilters = QStringLiteral("Invalid pre-start history filters.");

// A page of "history/" for `websiteUserId`, within [start, end).
QJsonObject checkCompletedPage(const QJsonObject &reply, qint64 websiteUserId,
                               const std::optional<QDateTime> &start,
                               const std::optional<QDateTime> &end, int limit);
// A page of "assets/<id>/history/" with its "recent_issues".
QJsonObject checkAssetPage(const QJsonObject &reply, qint64 assetId, qint64 websiteUserId,
                           int limit);
QJsonObject checkCompletedDetail(const QJsonObject &reply, qint64 websiteUserId, qint64 id);
QJsonObject checkAssetDetail(const QJsonObject &reply, qint64 assetId, qint64 websiteUserId,
                             qint64 historyId);
// A page's filters, before anything is sent.
void checkFilters(int limit, const std::optional<QString> &cursor,
                  const std::optional<QDateTime> &start = std::nullopt,
                  const std::optional<QDateTime> &end = std::nullopt);

} // namespace prestart_history

// The signed-in user's completed pre-starts across all assets.
class CompletedPrestartsApi
{
public:
    // `api` must outlive the client.
    CompletedPrestartsApi(const OnlinePrestartApi &api, qint64 websiteUserId,
                          std::function<bool()> isCurrent);

    QCoro::Task<QJsonObject> list(std::optional<QDateTime> start, std::optional<QDateTime> end,
                                  std::optional<QString> cursor, int limit) const;
    QCoro::Task<QJsonObject> detail(qint64 id) const;
    QCoro::Task<QByteArray> media(QString path) const;

private:
    const OnlinePrestartApi *m_api;
    qint64 m_websiteUserId;
    std::function<bool()> m_isCurrent;
};

// The pre-starts of one asset by every operator, asked for by the
// signed-in user (or a kiosk operator's identity).
class AssetPrestartHistoryApi
{
public:
    AssetPrestartHistoryApi(const OnlinePrestartApi &api, qint64 assetId, qint64 websiteUserId,
                            QJsonObject identity
                            = {{QStringLiteral("mode"), QStringLiteral("user")}},
                            std::function<bool()> isCurrent = {});

    QCoro::Task<QJsonObject> list(int limit, std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<QJsonObject> detail(qint64 historyId) const;
    QCoro::Task<QByteArray> media(QString path) const;

private:
    const OnlinePrestartApi *m_api;
    qint64 m_assetId;
    qint64 m_websiteUserId;
    QJsonObject m_identity;
    std::function<bool()> m_isCurrent;
};
