#pragma once

#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/native_search_result.h"
#include "app/native_hub/native_statistics.h"
#include "app/platform_data/live_map_context.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class LiveMapApi;

// The notifications hub's endpoints on the platform client, for one signed-in
// website user: every reply must name that user, be version 1 and, where a
// client scope was asked, echo it. Failures are the client's
// LiveMapExceptions ("Your account changed. Reopen this screen." with the
// session-expired flag for a reply of another account), or a
// LiveMapFormatException with a fixed text for bad input or a bad reply.
class NativeHubApi
{
public:
    static const QString kSearchPath;
    static const QString kInboxPath;
    static const QString kSummaryPath;
    static const QString kClientsPath;
    static const QString kStatisticsPath;

    struct InboxRequest
    {
        int limit = 50;
        bool unreadOnly = false;
        std::optional<QString> before;
        std::optional<QString> id;
        std::optional<QString> clientId;
    };

    NativeHubApi(LiveMapApi &api, QString websiteUserId);

    const QString &websiteUserId() const { return m_shared->websiteUserId; }
    // None once the platform client is gone.
    LiveMapApi *platform() const;

    QCoro::Task<NativeInboxPage> inbox(InboxRequest request, LiveMapContext context = {});
    // 1 to 100 distinct ids, else "Choose between 1 and 100 distinct
    // notifications." before anything is sent.
    QCoro::Task<NativeInboxPage> updateInbox(QStringList ids, NativeInboxMutation mutation,
                                             std::optional<QString> clientId,
                                             std::optional<QDateTime> snoozedUntil = std::nullopt,
                                             LiveMapContext context = {});
    QCoro::Task<NativeNotificationSummary> notificationSummary(std::optional<QString> clientId
                                                               = std::nullopt,
                                                               LiveMapContext context = {});
    // The summary of every client; a platform that refuses "all" (HTTP 400)
    // is asked unscoped from then on, until a client listing succeeds.
    QCoro::Task<NativeNotificationSummary> notificationSummaryForAllClients(LiveMapContext context
                                                                            = {});
    QCoro::Task<NativeNotificationClientsPage>
    notificationClients(QString query = {}, int offset = 0, LiveMapContext context = {});

    // One alert's statistics for `query`: the query is checked before
    // anything is sent, the reply read, checked and matched to the query.
    QCoro::Task<NativeNotificationStatistics>
    notificationStatistics(NativeNotificationStatisticsAction action, NativeStatisticsQuery query,
                           LiveMapContext context = {});

    // The account search: up to 30 assets, clients, customers and sites
    // matching `query`. A platform that refuses the type list (HTTP 400) is
    // asked once more without it.
    QCoro::Task<NativeSearchPage> search(QString query, LiveMapContext context = {});

private:
    // What the calls share: held by every running call, so a call that
    // outlives this client still finishes.
    struct Shared
    {
        QPointer<LiveMapApi> api;
        QString websiteUserId;
        // The platform refused the all-clients summary.
        bool unscopedSummary = false;
        // Raised by every successful client listing.
        int scopeEpoch = 0;
    };

    static QCoro::Task<NativeNotificationSummary> summaryOf(std::shared_ptr<Shared> shared,
                                                            std::optional<QString> clientId,
                                                            LiveMapContext context);

    std::shared_ptr<Shared> m_shared;
};
