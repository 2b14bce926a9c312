#pragma once

#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_history_records.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AssetControlException;
class NativeAssetControlHistoryApi;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Route;

// One history of one asset: its change log as cards, or its device log as
// a table of the columns the user picks, with the history's filters, paging
// by "Load more" and a way to the asset's web page. It loads only while it
// shows and the application is in front, and forgets what it loaded (not
// its filters) otherwise. A session failure or a refusal stops it until
// the host gives it new inputs.
class NativeAssetControlHistoryPanel : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        NativeAssetControlHistoryApi *api = nullptr;
        QString assetId;
        std::optional<QString> clientId;
        AssetControlHistoryKind kind = AssetControlHistoryKind::changes;
        std::function<void(const AssetControlException &)> onError;
        std::function<void()> onOpenAssetPage;
        bool scrollable = true;
    };

    explicit NativeAssetControlHistoryPanel(Inputs inputs, QWidget *parent = nullptr);
    ~NativeAssetControlHistoryPanel() override;

    void setInputs(Inputs inputs);
    bool active() const;
    bool stopped() const { return m_stopped; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<AssetControlChange> &changes() const { return m_changes; }
    const QList<AssetControlDeviceLogRecord> &records() const { return m_records; }
    const std::optional<QSet<QString>> &visibleColumns() const { return m_visibleColumns; }
    const AssetControlHistoryDates &dates() const { return m_dates; }

    QCoro::Task<void> load();
    QCoro::Task<void> more();
    // The dates a picker chose; the device log's limit is checked first.
    void chooseDates(const QDate &first, const QDate &last);
    void setVisibleColumns(QSet<QString> columns);
    void setFilter(const QString &which, const QString &value);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<void> _load(QPointer<NativeAssetControlHistoryPanel> self);
    static QCoro::Task<void> _more(QPointer<NativeAssetControlHistoryPanel> self);
    static QCoro::Task<void> _pickDates(QPointer<NativeAssetControlHistoryPanel> self);
    static QCoro::Task<void> _pickColumns(QPointer<NativeAssetControlHistoryPanel> self);
    bool current(quint64 generation) const;
    void activeChanged(bool wasActive);
    void failure(std::exception_ptr error, quint64 generation);
    void invalidate();
    void checkOwner(const std::optional<QString> &clientId) const;
    // Throws `mismatch` unless the first page is of the account and of
    // `assetId`.
    template<class Page>
    void checkFirstPage(const Page &page, const QString &assetId, const QString &mismatch) const;
    QString historyLabel() const;
    std::optional<QString> timezone() const;
    void rebuild();
    QWidget *changeCard(const AssetControlChange &change, QWidget *parent);
    QWidget *deviceTable(QWidget *parent);

    Inputs m_inputs;
    QString m_author;
    AssetControlHistoryDates m_dates;
    QString m_kindFilter;
    QString m_recordFilter;
    QString m_fieldFilter;
    std::optional<AssetControlChangesFilter> m_lastFilter;
    std::optional<AssetControlChangesPage> m_lastChanges;
    std::optional<AssetControlDeviceLogPage> m_lastDevice;
    QList<AssetControlChange> m_changes;
    QList<AssetControlDeviceLogRecord> m_records;
    std::optional<QSet<QString>> m_visibleColumns;
    std::optional<QString> m_error;
    QPointer<Route> m_overlay;
    bool m_visible = false;
    bool m_foreground = true;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_stopped = false;
    quint64 m_generation = 0;
    QVBoxLayout *m_content = nullptr;
    QLineEdit *m_authorField = nullptr;
};

// A moment for people: local day/month/year hours:minutes:seconds.
QString assetControlHistoryTime(const QDateTime &time);
