#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// One synced item as the platform last sent it (or as a local change lays
// over it): {"kind", "key", "revision", "deleted", "value"}.
struct NativePreferenceEntry
{
    QString kind;
    QString key;
    // The platform's revision; stores hand "0", which the sync ignores.
    QString revision = QStringLiteral("0");
    bool deleted = false;
    // None exactly when deleted.
    std::optional<QJsonObject> value;

    // Checks the shape, the key and the value (NativePreferencesFormatException).
    static NativePreferenceEntry fromJson(const QJsonValue &json, const QUrl &origin);
    // The five keys in order, compact.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    // The kind, "|" and the key.
    QString itemKey() const { return itemKeyOf(kind, key); }
    static QString itemKeyOf(const QString &kind, const QString &key)
    {
        return kind + QLatin1Char('|') + key;
    }
};

// One queued change as it is stored and sent: {"op_id", "kind", "key",
// "base_revision", "deleted", "value"}.
struct NativePreferenceOperation
{
    QString opId;
    QString kind;
    QString key;
    QString baseRevision = QStringLiteral("0");
    bool deleted = false;
    std::optional<QJsonObject> value;

    // Checks the shape, the key and the value (NativePreferencesFormatException
    // "Invalid map operation." and the rules' own sentences).
    static NativePreferenceOperation fromJson(const QJsonValue &json, const QUrl &origin);
    QByteArray toJsonText() const;
    QJsonObject toJson() const;
    QString itemKey() const { return NativePreferenceEntry::itemKeyOf(kind, key); }
};
