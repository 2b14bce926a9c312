/*
 * Builds the row's buttons and labels once, then redraws them each time the watchlist emits
 * changed(). Clicks change nothing here: they are passed on as the widget's own signals, for the
 * owner to act on. The state label is hidden without rules or while loading; otherwise it shows
 * the error, and the unknown count only when there is no error.
 */
#include "app/map_tools/map_watchlist_controls.h"

#include "app/map_tools/live_map_watchlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// The watchlist is held by reference, so it must outlive this widget. `assets` is called anew on
// each rebuild() that counts, so the count uses the list of that moment.
MapWatchlistControls::MapWatchlistControls(LiveMapWatchlist &watchlist,
                                           std::function<QList<LiveMapAsset>()> assets,
                                           QWidget *parent)
    : QWidget(parent)
    , m_watchlist(watchlist)
    , m_assets(std::move(assets))
{
    setObjectName(QStringLiteral("map-watchlist-controls"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("map-watchlist-editor"));
    m_edit->setFlat(true);
    connect(m_edit, &QPushButton::clicked, this, &MapWatchlistControls::editRequested);
    m_spinner = new QLabel(QStringLiteral("⟳"), this);
    m_spinner->setObjectName(QStringLiteral("map-watchlist-loading"));
    m_spinner->setFixedSize(14, 14);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("map-watchlist-state"));
    m_state->setStyleSheet(QStringLiteral("font-size: 11px;"));
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("map-watchlist-refresh"));
    m_refresh->setText(QStringLiteral("↻"));
    m_refresh->setToolTip(QStringLiteral("Refresh watchlist"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, &MapWatchlistControls::refreshRequested);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("map-watchlist-clear"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(QStringLiteral("Clear watchlist"));
    m_clear->setAutoRaise(true);
    connect(m_clear, &QToolButton::clicked, this, &MapWatchlistControls::clearRequested);
    row->addWidget(m_edit);
    row->addWidget(m_spinner);
    row->addWidget(m_state);
    row->addWidget(m_refresh);
    row->addWidget(m_clear);
    row->addStretch();
    // Connected and drawn last, because rebuild() uses every child made above. Nothing here
    // listens for a change of the assets, so that shows only at the next rebuild().
    connect(&m_watchlist, &LiveMapWatchlist::changed, this, &MapWatchlistControls::rebuild);
    rebuild();
}

void MapWatchlistControls::rebuild()
{
    const qsizetype rules = m_watchlist.rules().size();
    m_edit->setText(QStringLiteral("⚲ ") + LiveMapWatchlist::buttonLabel(rules));
    m_edit->setAccessibleName(LiveMapWatchlist::buttonLabel(rules));
    const bool any = rules > 0;
    m_spinner->setVisible(any && m_watchlist.loading());
    m_refresh->setVisible(any);
    m_refresh->setEnabled(!m_watchlist.loading());
    m_clear->setVisible(any);
    // Cleared first, so that an error text does not keep the tooltip of an earlier unknown count.
    m_state->setToolTip(QString());
    if (!any || m_watchlist.loading()) {
        m_state->hide();
        return;
    }
    if (m_watchlist.error()) {
        m_state->setText(*m_watchlist.error());
        m_state->show();
        return;
    }
    // A missing `assets` function counts as no assets. A count of 0 hides the label, though its
    // text is still set.
    const int unknown = m_watchlist.undecidedCount(m_assets ? m_assets() : QList<LiveMapAsset>(),
                                                   m_watchlist._watchlistNow());
    m_state->setVisible(unknown > 0);
    m_state->setText(LiveMapWatchlist::unknownLabel(unknown));
    m_state->setToolTip(LiveMapWatchlist::kUnknownTooltip);
}
