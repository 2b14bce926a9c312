#pragma once

#include "app/map_preferences/native_preference_entry.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// One checked reply of "/map-view/native-preferences/". The lists keep the
// reply's order.
struct NativePreferencesResponse
{
    static constexpr qsizetype kMaxEntries = 500;
    static constexpr qsizetype kMaxUnavailable = 20000;

    QString cursor;
    bool hasMore = false;
    QList<NativePreferenceEntry> entries;
    // Item keys.
    QStringList unavailable;
    QStringList acknowledged;
    QHash<QString, QString> revisions;
    QList<QPair<QString, NativePreferenceEntry>> conflicts;
    QSet<QString> rejected;

    // Checks a pull reply (`pushed` empty) or the reply to a push of
    // `pushed`; throws NativePreferencesFormatException.
    static NativePreferencesResponse parse(const QJsonObject &reply, qint64 websiteUserId,
                                           const QList<NativePreferenceOperation> &pushed,
                                           const QUrl &origin);
};
