/*
 * Builds the Bluetooth page from one content value and, on later values, keeps the widgets whose
 * inputs still match. Tag details and a history button exist while the asset has beacons; the
 * receiver list and the discoveries exist while the content is marked as a receiver. setContent()
 * compares old with new, stores the new value, then creates, updates or deletes each part.
 * setActive() only drives the receiver list's ticker.
 */
#include "app/asset_inspector/asset_bluetooth_page.h"

#include "app/bluetooth_tags/beacon_widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AssetBluetoothPage::AssetBluetoothPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"asset-bluetooth-page"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(10);
    // The stretch stays last and pushes the sections up; receiver parts are inserted just before
    // it.
    m_column->addStretch(1);
}

AssetBeaconDetailsInputs AssetBluetoothPage::detailsInputs() const
{
    // Needs stored content, so setContent() calls this only after its move.
    const AssetBluetoothPageContent &content = *m_content;
    return {
        .asset = content.asset,
        .api = content.api,
        .clientId = content.clientId,
        .mapToken = content.mapToken,
        .addressView = content.addressView,
        .selectedSightingId = content.selectedSightingId,
        .showAllSightings = content.showAllSightings,
        .onFocusPoint = content.onFocusPoint,
        .onSelectSighting = content.onSelectSighting,
        .onShowAllSightings = content.onShowAllSightings,
        .onDirections = content.onDirections,
        .onViewInHistory = content.onViewInHistory,
    };
}

ReceiverBluetoothAssetsInputs AssetBluetoothPage::receiverInputs() const
{
    const AssetBluetoothPageContent &content = *m_content;
    return {.receiver = content.asset,
            .initialDetections = content.detections,
            .api = content.api,
            .onOpen = content.onOpenDetected};
}

void AssetBluetoothPage::setContent(AssetBluetoothPageContent content)
{
    // These comparisons need the old content and so precede the move. On the first call there is
    // none, and all three are false.
    const bool sameRecord = m_content && m_content->asset.sharesDataWith(content.asset)
        && m_content->clientId == content.clientId && m_content->api == content.api;
    const bool sameSelection = m_content
        && m_content->selectedSightingId == content.selectedSightingId
        && m_content->showAllSightings == content.showAllSightings;
    // Compares the asset's id, not its data, so a new record of the same receiver keeps the
    // discoveries section while the receiver list gets new inputs.
    const bool sameReceiver = m_content && m_content->receiver == content.receiver
        && m_content->asset.id() == content.asset.id() && m_content->clientId == content.clientId;
    m_content = std::move(content);
    const bool tagged = !m_content->asset.bluetoothBeacons().isEmpty();
    if (!tagged) {
        // The null tests in later calls rely on these pointers reading null once their widgets are
        // deleted.
        delete m_details;
        delete m_history;
    } else if (!m_details) {
        m_details = new AssetBeaconDetails(detailsInputs(), this);
        // Fixed positions 0 and 1 keep the tag part on top even when the receiver sections were
        // built first.
        m_column->insertWidget(0, m_details);
        m_history = beaconWidgets::button(this, u"asset-bluetooth-location-history"_s,
                                          u"Bluetooth location history"_s, u"history"_s);
        connect(m_history, &QPushButton::clicked, this, [this] {
            // Reads the callback at click time, so this single connection follows later content.
            if (m_content && m_content->onHistory)
                m_content->onHistory();
        });
        m_column->insertWidget(1, m_history, 0, Qt::AlignLeft);
    } else if (!sameRecord || !sameSelection) {
        m_details->setInputs(detailsInputs());
    }
    if (!m_content->receiver) {
        delete m_receiver;
        delete m_discoveries;
        return;
    }
    if (!m_receiver) {
        m_receiver = new ReceiverBluetoothAssets(receiverInputs(), this);
        // With both tag widgets and the stretch the count is 3, so the list goes in at index 2,
        // and the discoveries then at 3.
        m_column->insertWidget(m_column->count() - 1, m_receiver);
        // The page may have been activated before this list existed, so it takes over the
        // remembered state.
        m_receiver->setTickerEnabled(m_active);
    } else if (!sameRecord) {
        m_receiver->setInputs(receiverInputs());
    }
    if (m_discoveries && sameReceiver)
        return;
    delete m_discoveries;
    // Another receiver starts a fresh section.
    m_discoveries = new BeaconDiscoveries({.api = m_content->api,
                                           .receiverId = m_content->asset.id(),
                                           .clientId = m_content->clientId,
                                           .enrollment = std::nullopt,
                                           .onRegistered = m_content->onRegistered},
                                          this);
    m_column->insertWidget(m_column->count() - 1, m_discoveries);
}

void AssetBluetoothPage::setActive(bool active)
{
    m_active = active;
    if (m_receiver)
        m_receiver->setTickerEnabled(active);
}
