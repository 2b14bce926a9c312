#pragma once

#include "app/history/records/asset_history_window.h"
#include "app/storage/account_store_exception.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A failure of the bookmarks store, with the sentence a screen shows.
class HistoryBookmarksStorageException : public AccountStoreException
{
public:
    using AccountStoreException::AccountStoreException;
};

// One marked moment of one asset's history. Every text keeps the value it
// was given (nothing is trimmed); the constructor refuses a value that
// breaks a limit with AccountFormatException "Invalid history bookmark.".
class HistoryBookmark
{
public:
    HistoryBookmark(QString id, QString assetId, QString assetLabel, QString title, QString note,
                    HistoryInstant time);

    // Throws AccountFormatException: "Invalid history bookmark." for a
    // missing or non-text member, "Invalid history bookmark time." for a
    // time without a zone or one that does not read.
    static HistoryBookmark fromJson(const QJsonValue &json);
    // {"id", "asset_id", "asset_label", "time", "title", "note"} in order,
    // the time in UTC with milliseconds.
    QJsonObject toJson() const;
    QByteArray toJsonText() const;

    // Whether `text` may be stored: at most `limit` UTF-16 units, not blank
    // unless `empty`, and no control character but tab, line feed and
    // carriage return.
    static bool isValidText(const QString &text, qsizetype limit, bool empty = false);

    const QString &id() const { return m_id; }
    const QString &assetId() const { return m_assetId; }
    const QString &assetLabel() const { return m_assetLabel; }
    const QString &title() const { return m_title; }
    const QString &note() const { return m_note; }
    HistoryInstant time() const { return m_time; }

    friend bool operator==(const HistoryBookmark &, const HistoryBookmark &) = default;

private:
    QString m_id;
    QString m_assetId;
    QString m_assetLabel;
    QString m_title;
    QString m_note;
    HistoryInstant m_time;
};
