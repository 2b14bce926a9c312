/*
 * Fills two small inspector pages from shared label and button helpers. The activity page builds
 * its labels once and later only rewrites their text from the asset and a supplied current time;
 * the insights page is fixed text. Neither page navigates by itself: their buttons emit signals
 * for the owner to act on.
 */
#include "app/asset_inspector/asset_inspector_pages.h"

#include "app/fleet_panel/fleet_freshness.h"
#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/live_map_status.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text keeps markup characters in a platform value literal instead of letting the label
// interpret them.
QLabel *plain(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *heading(QWidget *parent, const QString &text)
{
    QLabel *label = plain(parent, u"asset-inspector-heading"_s, text);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QPushButton *textButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    return button;
}

// The exact local time with its age against `now` in brackets; a missing or invalid time reads
// "Never". The format is twelve-hour without a leading zero, so 15:04:05 shows as 3:04:05 pm.
QString when(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return u"Never"_s;
    const QLocale locale(QLocale::English, QLocale::Australia);
    return locale.toString(time->toLocalTime(), u"d MMM yyyy, h:mm:ss ap"_s) + u" ("_s
        + FleetFreshness::age(time, now) + u')';
}

} // namespace

AssetActivityPage::AssetActivityPage(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    column->addWidget(heading(this, u"Latest report"_s));
    m_recorded = plain(this, u"asset-activity-recorded"_s);
    m_received = plain(this, u"asset-activity-received"_s);
    m_status = plain(this, u"asset-activity-status"_s);
    for (QLabel *label : {m_recorded, m_received, m_status})
        column->addWidget(label);
    QPushButton *history
        = textButton(this, u"asset-activity-history"_s, u"Open location history"_s);
    connect(history, &QPushButton::clicked, this, &AssetActivityPage::historyRequested);
    column->addWidget(history, 0, Qt::AlignLeft);
    column->addStretch(1);
}

void AssetActivityPage::setContent(const LiveMapAsset &asset, const QDateTime &now)
{
    // Skips the rewrite only when both the asset's data and the time are the same. A new time
    // alone must get through, because the ages and the effective status are worked out from it.
    if (m_asset && m_asset->sharesDataWith(asset) && m_now == now)
        return;
    m_asset = asset;
    m_now = now;
    m_recorded->setText(u"Recorded by the device: "_s + when(asset.recordTime(), now));
    m_received->setText(u"Received by the platform: "_s + when(asset.lastUpdated(), now));
    m_status->setText(u"Status: "_s + liveMapStatusLabel(asset.effectiveStatus(now)));
}

AssetInsightsPage::AssetInsightsPage(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    column->addWidget(plain(this, u"asset-insights-text"_s,
                            u"Utilisation and trip insights are on the asset's page."_s));
    QPushButton *open = textButton(this, u"asset-insights-open-details"_s, u"Asset details"_s);
    connect(open, &QPushButton::clicked, this, &AssetInsightsPage::openDetailsRequested);
    column->addWidget(open, 0, Qt::AlignLeft);
    // The stretch takes the spare height, so the text and button stay at the top.
    column->addStretch(1);
}
