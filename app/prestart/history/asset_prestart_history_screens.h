/*
 * Declares two widgets for one asset's pre-start history: a paged list and a single record. Both
 * are handed their loaders at construction, so neither names the source of its data. The load
 * coroutines are static and take a QPointer and a generation number, because a widget can be
 * destroyed or loaded again while a coroutine is suspended.
 */
#pragma once

#include "app/prestart/history/prestart_history_records.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

// What the asset history pages say about a failure: offline, the online
// client's own message, else a fixed text.
QString assetHistoryFailureText(const HistoryFailure &failure);

// "Previous pre-starts": an asset's pre-starts by every operator, paged.
class AssetPrestartHistoryScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString kRouteName = QStringLiteral("/prestart/asset/history");

    AssetPrestartHistoryScreen(qint64 assetId, QString title, AssetPageLoader loadHistory,
                               PrestartDetailLoader loadDetail, PrestartMediaLoader loadMedia,
                               QWidget *parent = nullptr);

    // Returns a reference into the widget, so copy the rows if they must outlast it or a later
    // load.
    const QList<QJsonObject> &rows() const { return m_rows; }
    const std::optional<QString> &nextCursor() const { return m_nextCursor; }
    bool loading() const { return m_loading; }
    const std::optional<HistoryFailure> &error() const { return m_error; }
    void load(bool more = false);

private:
    static QCoro::Task<> loadWith(QPointer<AssetPrestartHistoryScreen> self, int generation,
                                  std::optional<QString> cursor, bool more);
    void accept(const QJsonObject &reply, const std::optional<QString> &sent);
    void rebuild();

    qint64 m_assetId;
    QString m_title;
    AssetPageLoader m_loadHistory;
    PrestartDetailLoader m_loadDetail;
    PrestartMediaLoader m_loadMedia;
    QList<QJsonObject> m_rows;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_seenCursors;
    // Starts true, so loading() already answers true for a page that has had no reply yet.
    bool m_loading = true;
    std::optional<HistoryFailure> m_error;
    int m_generation = 0;
    QWidget *m_refresh = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// One of an asset's pre-starts, on the answers page.
class AssetPrestartHistoryDetailScreen : public QWidget
{
    Q_OBJECT

public:
    AssetPrestartHistoryDetailScreen(qint64 assetId, qint64 historyId,
                                     PrestartDetailLoader loadDetail, PrestartMediaLoader loadMedia,
                                     QWidget *parent = nullptr);

    const std::optional<QJsonObject> &record() const { return m_record; }
    const std::optional<HistoryFailure> &error() const { return m_error; }
    void load();

private:
    static QCoro::Task<> loadWith(QPointer<AssetPrestartHistoryDetailScreen> self, int generation);
    // Hides QWidget::show(), which is not virtual. An unqualified show() inside this class runs
    // this one, while outside code reaches Qt's through a QWidget pointer, the type
    // AssetPrestartOverview uses when it hands the page on.
    void show();

    qint64 m_assetId;
    qint64 m_historyId;
    PrestartDetailLoader m_loadDetail;
    PrestartMediaLoader m_loadMedia;
    std::optional<QJsonObject> m_record;
    bool m_loading = true;
    std::optional<HistoryFailure> m_error;
    int m_generation = 0;
    QWidget *m_page = nullptr;
};
