#pragma once

#include "app/asset_inspector/native_asset_inspector.h"
#include "app/asset_inspector/recent_movement_menu.h"
#include "app/live_map/view/map_asset_navigation.h"
#include "app/platform_data/live_map_asset.h"

#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QRegion>

#include <functional>
#include <optional>

class AssetActivityPage;
class AssetBeaconSummary;
class AssetInspectorPageState;
class CVIconButton;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// What the details panel shows of the selected asset.
struct MapAssetDetailsContent
{
    LiveMapAsset asset;
    // The camera follows this asset.
    bool followed = false;
    // Where the asset stands in the visible fleet.
    QString counterText;
    QString navigationLabel;
    bool canPrevious = false;
    bool canNext = false;
    // The floating panel of a wide window, else the narrow layout's sheet.
    bool sidebarLayout = true;
    QDateTime now;
    // The favourite star: filled when the asset is a favourite; usable
    // once the favourites are known and no change of this asset's waits.
    bool favourite = false;
    bool canEditFavourite = false;
    // The history opens in a tab of the workspace.
    bool historyTabs = false;
    // The asset's immobilisation offers a command and the workspace a
    // sheet to send it from.
    bool immobilisation = false;
    // "Client: ..." under the title, where the fleet mixes clients.
    std::optional<QString> clientName;
    // The recent-movement menu (none: not offered), its key, and the
    // asset's client when the header was built.
    std::optional<RecentMovementMenuInputs> movement;
    QString movementKey;
    std::optional<QString> headerClient;
    // The inspector's key (account, client and asset) and the fleet's
    // assets whose tags this one heard last.
    QString inspectorKey;
    QList<LiveMapAsset> detectedAssets;
    // The narrow layout's sheet is drawn up past 0.59 of the screen.
    bool sheetExpanded = false;
    // The asset's page allows sharing; the asset has cameras.
    bool canShare = false;
    bool cameras = false;

    // The counter, its label and the steps offered.
    void setNavigation(const MapAssetNavigation &navigation);
    // Whether both show the same: records count as the same when they are
    // copies of one record (a live merge gives a record data of its own),
    // so the stream's thousands of updates compare without reading them.
    bool sameAs(const MapAssetDetailsContent &other) const;
    // The same, apart from `now`.
    bool sameFactsAs(const MapAssetDetailsContent &other) const;
};

// The selected asset's details over the map: a title bar with the step
// through the visible fleet and the close control, the asset's identity and
// its actions (favourite, follow, the platform's asset page, history,
// directions), the way to its trips and stops, and an overview of what it
// last reported. Platform text is plain text. Thin: the screen hands it
// the content and hears its choices through the signals.
class MapAssetDetailsPanel : public QFrame
{
    Q_OBJECT
public:
    explicit MapAssetDetailsPanel(QWidget *parent = nullptr);

    // Sets only the parts whose content changed since the last call.
    void setContent(const MapAssetDetailsContent &content);
    void setDark(bool dark);
    const QString &assetId() const { return m_assetId; }
    // The title beside the buttons, or above them when the row is narrow.
    bool headerInOneRow() const;
    // The rounded corners of its surface.
    static constexpr int kCornerRadius = 22;
    // Where its own surface lies: all of it but the rounded corners.
    QRegion surfaceRegion() const;
    // The title bar's "Asset" and close button; a floating frame that
    // carries both in its own header hides them (the step through the fleet
    // stays).
    void setTitleRowShown(bool shown);
    // The step through the fleet (previous, counter, next): a floating
    // frame shows it in its header while the panel's title row is hidden,
    // at its preferred width; the panel takes it back when the row shows.
    QWidget *navigation() const { return m_navigation; }
    double navigationWidth() const;
    // The side of the header's buttons: the map's control size (36
    // compact, 44 comfortable).
    void setButtonSize(int size);
    int buttonSize() const { return m_buttonSize; }
    RecentMovementMenu *movementMenu() const { return m_movement; }
    NativeAssetInspector *inspector() const { return m_inspector; }
    // Parts that other loaders own, placed here (the panel owns them from
    // now on): the tracker block under the overview's photo row, the photo
    // in place of the placeholder, the address line under the place text
    // (which hides while the line shows).
    void setTrackerDetails(QWidget *view);
    void setPhoto(QWidget *photo);
    void setAddressLine(QWidget *line);
    // The selected asset's live gauges under the overview; a new panel
    // replaces (and deletes) the one before.
    void setGauges(QWidget *gauges);
    // Builds the pages that need the platform (activity, insights,
    // cameras) on their tab's first visit; none leaves the panel's own
    // stand-in page.
    using PageFactory
        = std::function<QWidget *(NativeAssetInspectorTab tab, AssetInspectorPageState *state)>;
    void setPageFactory(PageFactory factory);

Q_SIGNALS:
    void closeRequested();
    void followToggled();
    void previousRequested();
    void nextRequested();
    void openDetailsRequested();
    void favouriteToggled();
    // The location history (Bluetooth for a Bluetooth-only asset).
    void historyRequested();
    // "Trips & stops", or a Bluetooth-only asset's Bluetooth history.
    void tripsRequested();
    void directionsRequested();
    void immobilisationRequested();
    // The narrow layout's sheet handle was dragged to this global height.
    void sheetDragged(int globalY);
    // The recent-movement menu's choice and refresh.
    void movementChosen(int minutes);
    void movementRefreshRequested();
    // The sheet's expand control: up to show the details, down for the map.
    void sheetExpandRequested();
    // The header's "Share link".
    void shareRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *factLabel(const QString &name);
    void followColour();
    void favouriteColour();
    void placeHeader();
    QColor ink() const;
    void setLayoutContent(const MapAssetDetailsContent &content);
    void setNavigationContent(const MapAssetDetailsContent &content);
    // What the asset reported, read at `now`; its actions.
    void setFactsContent(const MapAssetDetailsContent &content);
    void paintStatusMark(const LiveMapAsset &asset, LiveMapStatus status, const QString &colour);
    void setActionsContent(const MapAssetDetailsContent &content);
    void setInspectorContent(const MapAssetDetailsContent &content,
                             const MapAssetDetailsContent *shown);
    QWidget *buildPage(NativeAssetInspectorTab tab, AssetInspectorPageState *state);
    void paintExpandControl(bool expanded);
    void paintPhotoPlaceholder();
    QList<CVIconButton *> headerButtons() const;

    QString m_assetId;
    // What the panel shows now; none before the first content.
    std::optional<MapAssetDetailsContent> m_shown;
    // What the status mark shows: a colour, or the Bluetooth icon in a theme.
    QString m_statusMark;
    QWidget *m_titleBar = nullptr;
    QWidget *m_navigation = nullptr;
    QWidget *m_handle = nullptr;
    QLabel *m_counter = nullptr;
    CVIconButton *m_previous = nullptr;
    CVIconButton *m_next = nullptr;
    CVIconButton *m_close = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_client = nullptr;
    QBoxLayout *m_header = nullptr;
    CVIconButton *m_favourite = nullptr;
    CVIconButton *m_follow = nullptr;
    CVIconButton *m_openDetails = nullptr;
    CVIconButton *m_history = nullptr;
    CVIconButton *m_directions = nullptr;
    CVIconButton *m_immobiliser = nullptr;
    QPushButton *m_trips = nullptr;
    CVIconButton *m_headerClose = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_place = nullptr;
    QLabel *m_statusFact = nullptr;
    QLabel *m_reportedFact = nullptr;
    QLabel *m_speedFact = nullptr;
    QLabel *m_siteFact = nullptr;
    QWidget *m_navigationRow = nullptr;
    QLabel *m_navigationLabel = nullptr;
    CVIconButton *m_rowPrevious = nullptr;
    CVIconButton *m_rowNext = nullptr;
    bool m_dark = false;
    RecentMovementMenu *m_movement = nullptr;
    QString m_movementKey;
    NativeAssetInspector *m_inspector = nullptr;
    QLabel *m_photo = nullptr;
    // Holds the selected asset's live gauges panel.
    QWidget *m_gauges = nullptr;
    QPointer<QWidget> m_gaugesPanel;
    QWidget *m_gaugesDivider = nullptr;
    // The overview's parts, kept across the pages that hold them.
    QWidget *m_overview = nullptr;
    // Pages built on their first visit, gone with their tab.
    QPointer<AssetActivityPage> m_activityPage;
    // A Bluetooth-only asset's tag status under its photo.
    QPointer<AssetBeaconSummary> m_beaconSummary;
    PageFactory m_pageFactory;
    // What the pages were last given, for a page built later.
    std::optional<MapAssetDetailsContent> m_pageContent;
    QPushButton *m_expand = nullptr;
    CVIconButton *m_share = nullptr;
    QVBoxLayout *m_overviewColumn = nullptr;
    QHBoxLayout *m_photoRow = nullptr;
    QVBoxLayout *m_identity = nullptr;
    QWidget *m_addressLine = nullptr;
    int m_buttonSize = 36;
};
