#pragma once

#include "app/platform_data/live_map_exception.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// The pre-start tab was opened for another account or session.
class NativePrestartAccountChangedException : public LiveMapException
{
public:
    NativePrestartAccountChangedException();
};

// The record of "/map-view/native-prestart/" checked field by field: the
// reply's record, with the media paths it allows. Throws LiveMapException
// "The platform returned incomplete pre-start answers. Refresh and try
// again." for any breach, and NativePrestartAccountChangedException when
// the reply belongs to another website user.
struct NativePrestartRecord
{
    QJsonObject record;
    std::optional<QString> clientId;
    QSet<QString> media;
};
NativePrestartRecord readNativePrestartReply(const QJsonObject &reply, const QString &websiteUserId,
                                             const QString &assetId,
                                             const std::optional<QString> &clientId,
                                             const QString &prestartId);

// One recorded pre-start of the platform and its protected photos and
// signature, for the account that opened the tab and its first session.
class NativePrestartAnswersApi
{
public:
    static inline const QString kIncomplete = QStringLiteral(
        "The platform returned incomplete pre-start answers. Refresh and try again.");

    // `api` must outlive the client.
    NativePrestartAnswersApi(LiveMapApi &api, QString websiteUserId,
                             std::function<bool()> isCurrent);

    QCoro::Task<QJsonObject> fetch(QString assetId, std::optional<QString> clientId,
                                   QString prestartId);
    QCoro::Task<QByteArray> media(QString path);

private:
    struct State
    {
        std::optional<QString> pinned;
        std::optional<QString> clientId;
        QSet<QString> allowed;
    };
    static QCoro::Task<QString> verify(LiveMapApi *api, std::function<bool()> isCurrent,
                                       std::shared_ptr<State> state);

    LiveMapApi *m_api;
    QString m_websiteUserId;
    std::function<bool()> m_isCurrent;
    std::shared_ptr<State> m_state;
};
