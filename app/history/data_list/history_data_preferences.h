#pragma once

#include "app/history/data_list/history_data_columns.h"
#include "app/storage/account_json_file.h"

#include "toolkit/foundation/app_exception.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// Stored preferences of the wrong shape: "Invalid history data preferences.".
class HistoryDataPreferencesFormatException : public AppException
{
public:
    using AppException::AppException;
};

// The store could not do its work; the message is the user's.
class HistoryDataPreferencesStorageException : public AppException
{
public:
    using AppException::AppException;
};

// Which columns the data list shows, in order, and the widths given to
// them (a width may outlive its column).
class HistoryDataPreferences
{
public:
    using Widths = QList<QPair<QString, double>>;

    static const QStringList &defaultColumns();

    explicit HistoryDataPreferences(QStringList columns = defaultColumns(), Widths widths = {});

    const QStringList &columns() const { return m_columns; }
    const Widths &widths() const { return m_widths; }
    std::optional<double> width(const QString &key) const;

    // Valid identifiers only, no repeats, at most 2,048 of each; widths
    // clamped between their column's minimum (48 for a column nobody
    // knows) and 1,600; the default columns when none is left.
    HistoryDataPreferences normalized(const QList<HistoryDataColumn> &available) const;
    QJsonObject toJson() const;
    // Throws HistoryDataPreferencesFormatException.
    static HistoryDataPreferences fromJson(const QJsonValue &json);

    bool operator==(const HistoryDataPreferences &) const = default;

private:
    QStringList m_columns;
    Widths m_widths;
};

// One file per account, "history_data_preferences/<sha256 of the account
// namespace>.json" under the support directory, holding {"version": 1,
// "account": that digest, "preferences"}. Operations on one file run one
// at a time in the order asked, across every store of the process; a
// damaged, foreign or oversized file loads as nothing.
class HistoryDataPreferencesStore
{
public:
    explicit HistoryDataPreferencesStore(SupportDirectoryProvider directory);

    // Throws HistoryDataPreferencesStorageException.
    QCoro::Task<std::optional<HistoryDataPreferences>> load(QString accountNamespace);
    QCoro::Task<void> save(QString accountNamespace, HistoryDataPreferences preferences);

private:
    SupportDirectoryProvider m_directory;
};
