#pragma once

#include "app/native_hub/native_hub_action.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One hit of the hub's account search: an asset, client, customer or site
// with the names and identifiers that place it, and what can be done with it.
struct NativeSearchResult
{
    // "asset", "client", "customer" or "site".
    QString type;
    QString id;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> clientName;
    std::optional<QString> customerName;
    std::optional<QString> siteName;
    // A client hit names itself; customers and sites name their client.
    std::optional<QString> clientId;
    std::optional<QString> registration;
    std::optional<QString> trackerId;
    std::optional<QString> serialNumber;
    std::optional<QString> imei;
    std::optional<QString> iccid;
    std::optional<QString> reference;
    // The assets the platform already counted for it, when it says.
    std::optional<int> assetCount;
    QStringList categories;
    QList<NativeHubAction> actions;
};

// A page of hits, in the platform's order.
struct NativeSearchPage
{
    static constexpr qsizetype kMaxResults = 50;

    QList<NativeSearchResult> results;
};

// The search reply for `websiteUserId`. Throws LiveMapException with the
// session-expired flag when the reply is not version 1 of that account, and
// LiveMapFormatException with the first broken rule's message for anything
// malformed.
NativeSearchPage readNativeSearchPage(const QJsonObject &reply, const QString &websiteUserId);

// Throws the session-expired LiveMapException "Your account changed. Reopen
// this screen." unless `reply` is version 1 and names `websiteUserId` as text.
void verifyNativeHubReply(const QJsonObject &reply, const QString &websiteUserId);
