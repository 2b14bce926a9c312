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

QString when(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return u"Never"_s;
    const QLocale locale(QLocale::English, QLocale::Australia);
    return locale.toString(time->toLocalTime(), u"d MMM yyyy, h:mm:ss ap"_s) + u" ("_s
        + FleetFreshness::age(time, now) + u')';
}

} // namespace

AssetBluetoothPage::AssetBluetoothPage(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);

    m_tagsBox = new QWidget(this);
    auto *tagsColumn = new QVBoxLayout(m_tagsBox);
    tagsColumn->setContentsMargins(0, 0, 0, 0);
    tagsColumn->addWidget(heading(m_tagsBox, u"Bluetooth tags"_s));
    m_tags = new QVBoxLayout;
    tagsColumn->addLayout(m_tags);
    QPushButton *history = textButton(m_tagsBox, u"asset-bluetooth-location-history"_s,
                                      u"Bluetooth location history"_s);
    tagsColumn->addWidget(history, 0, Qt::AlignLeft);
    connect(history, &QPushButton::clicked, this, &AssetBluetoothPage::bluetoothHistoryRequested);
    column->addWidget(m_tagsBox);

    m_receiverBox = new QWidget(this);
    auto *receiverColumn = new QVBoxLayout(m_receiverBox);
    receiverColumn->setContentsMargins(0, 0, 0, 0);
    receiverColumn->addWidget(heading(m_receiverBox, u"Assets heard by this receiver"_s));
    m_detected = new QVBoxLayout;
    receiverColumn->addLayout(m_detected);
    column->addWidget(m_receiverBox);
    // Shown once a receiver's heard assets are wanted.
    m_receiverBox->hide();
    column->addStretch(1);
}

void AssetBluetoothPage::setContent(const LiveMapAsset &asset, const QList<LiveMapAsset> &detected,
                                    bool receiverWanted, const QDateTime &now)
{
    if (!m_tagsAsset || !m_tagsAsset->sharesDataWith(asset) || m_tagsNow != now)
        setTags(asset, now);
    setDetected(detected, receiverWanted);
}

void AssetBluetoothPage::setTags(const LiveMapAsset &asset, const QDateTime &now)
{
    m_tagsAsset = asset;
    m_tagsNow = now;
    const QList<TaggedTool> &tags = asset.bluetoothBeacons();
    m_tagsBox->setVisible(!tags.isEmpty());
    if (tags.size() != m_tagRows.size()) {
        qDeleteAll(m_tagRows);
        m_tagRows.clear();
        for (qsizetype at = 0; at < tags.size(); ++at) {
            QLabel *row = plain(m_tagsBox, u"asset-bluetooth-tag"_s);
            m_tags->addWidget(row);
            m_tagRows.append(row);
        }
    }
    for (qsizetype at = 0; at < tags.size(); ++at) {
        const TaggedTool &tag = tags[at];
        const QString name = tag.name().isEmpty() ? u"Unnamed tag"_s : tag.name();
        // Unchanged texts leave their rows alone.
        m_tagRows[at]->setText(name + u" · last heard "_s
                               + FleetFreshness::age(tag.observedAt(), now));
    }
}

void AssetBluetoothPage::setDetected(const QList<LiveMapAsset> &detected, bool receiverWanted)
{
    bool sameAssets = detected.size() == m_heard.size() && receiverWanted == m_receiverWanted;
    QStringList titles = m_heardTitles;
    for (qsizetype at = 0; sameAssets && at < detected.size(); ++at) {
        const LiveMapAsset &heard = detected[at];
        if (heard.sharesDataWith(m_heard[at]))
            continue;
        sameAssets = heard.id() == m_heard[at].id();
        titles[at] = mapAssetTitle(heard);
    }
    m_heard = detected;
    m_receiverWanted = receiverWanted;
    if (!sameAssets) {
        m_heardTitles.clear();
        m_heardTitles.reserve(detected.size());
        for (const LiveMapAsset &heard : detected)
            m_heardTitles.append(mapAssetTitle(heard));
        remakeDetectedRows(receiverWanted);
        return;
    }
    for (qsizetype at = 0; at < titles.size(); ++at) {
        if (titles[at] != m_heardTitles[at])
            m_heardRows[at]->setText(titles[at]);
    }
    m_heardTitles = std::move(titles);
}

void AssetBluetoothPage::remakeDetectedRows(bool receiverWanted)
{
    qDeleteAll(m_heardRows);
    m_heardRows.clear();
    delete m_noneHeard;
    m_noneHeard = nullptr;
    m_receiverBox->setVisible(receiverWanted);
    if (receiverWanted && m_heard.isEmpty()) {
        m_noneHeard = plain(m_receiverBox, u"receiver-assets-empty"_s,
                            u"No tags were heard by this asset lately."_s);
        m_detected->addWidget(m_noneHeard);
    }
    for (qsizetype at = 0; at < m_heard.size(); ++at) {
        const QString id = m_heard[at].id();
        QPushButton *row = textButton(m_receiverBox, u"receiver-asset-"_s + id, m_heardTitles[at]);
        connect(row, &QPushButton::clicked, this, [this, id] { Q_EMIT openAssetRequested(id); });
        m_detected->addWidget(row, 0, Qt::AlignLeft);
        m_heardRows.append(row);
    }
}

QStringList AssetBluetoothPage::tagTexts() const
{
    QStringList texts;
    for (const QLabel *row : m_tagRows)
        texts.append(row->text());
    return texts;
}

QStringList AssetBluetoothPage::detectedTexts() const
{
    QStringList texts;
    for (const QPushButton *row : m_heardRows)
        texts.append(row->text());
    return texts;
}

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
    column->addStretch(1);
}
