#pragma once

#include "app/asset_control/records/asset_stats_tiles.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AssetControlException;
class NativeAssetControlApi;
class QGridLayout;
class QLineEdit;
class QStackedWidget;

// An asset's statistics tiles as the platform renders them, drawn
// natively: the tile list, then every tile on its own. Tiles reload quietly
// every `refreshInterval` while the panel shows and the application is in
// front; a tile the platform is still preparing is asked for again after
// `pollDelay`. Refresh, a tile's time window, the speeding tile's limit and
// the e-mail reports call back into the panel.
class AssetStatsPanel : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        NativeAssetControlApi *api = nullptr;
        QString assetId;
        // Opens a platform page by its path.
        std::function<void(const QString &path)> onOpenWeb;
        // True when the creator took the failure over (the session ended).
        std::function<bool(const AssetControlException &error)> onSessionError;
        // What shows instead of the panel's own message for an empty or
        // failed tile list.
        std::function<QWidget *(QWidget *parent)> fallback;
        std::chrono::milliseconds refreshInterval = std::chrono::seconds(120);
        std::chrono::milliseconds pollDelay = std::chrono::seconds(6);
    };

    struct TileState
    {
        std::optional<AssetStatTile> tile;
        bool loading = false;
        bool failed = false;
        QList<QPair<QString, QString>> options;
        std::shared_ptr<QTimer> pollTimer;
        std::optional<QString> message;
        bool sending = false;
    };

    explicit AssetStatsPanel(Inputs inputs, QWidget *parent = nullptr);
    ~AssetStatsPanel() override;

    // Another asset or client starts again.
    void setInputs(Inputs inputs);
    const QList<AssetStatTileRef> &tiles() const { return m_tiles; }
    const TileState *tileState(const QString &key) const;
    int columns() const { return m_columns; }
    QLineEdit *limitField(const QString &key);

    QCoro::Task<void> start();
    void refresh();
    void chooseWindow(const QString &key, const QString &window);
    void applyLimit(const QString &key);
    void email(const QString &key, const AssetStatEmail &item);
    void openWeb(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<void> _start(QPointer<AssetStatsPanel> self);
    static QCoro::Task<void> _load(QPointer<AssetStatsPanel> self, QString key,
                                   QList<QPair<QString, QString>> options, bool quiet);
    static QCoro::Task<void> _email(QPointer<AssetStatsPanel> self, QString key,
                                    AssetStatEmail item);
    void clear();
    void periodic();
    bool offer(std::exception_ptr error) const;
    void showList();
    void layoutGrid();
    void rebuildTile(const QString &key);
    QWidget *tileCard(const AssetStatTileRef &ref);
    QString title(const QString &key) const;

    Inputs m_inputs;
    QList<AssetStatTileRef> m_tiles;
    bool m_listLoading = false;
    bool m_listFailed = false;
    QHash<QString, TileState> m_states;
    QHash<QString, QPointer<QLineEdit>> m_limitFields;
    QHash<QString, QPointer<QWidget>> m_cards;
    quint64 m_generation = 0;
    QTimer m_refreshTimer;
    int m_columns = 1;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_message = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
};

// Columns of the tile grid at `width`: 6 from 1500, 4 from 1180, 3 from
// 880, 2 from 560, else 1.
int assetStatsColumns(int width);
