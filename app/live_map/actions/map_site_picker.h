#pragma once

#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/live_map/actions/map_assignment_picker.h"

#include <QList>

#include <functional>
#include <optional>

// Moves every selected asset to the chosen site.
using MapSiteApply = std::function<QCoro::Task<>(QString siteId)>;

// The site every selected asset shall be allocated to: one radio row per
// site the search matches (client, customer or site name), sorted by label.
// The site the assets share starts chosen when it is offered; Apply needs
// a choice and closes with it once the caller's save succeeded.
class MapSitePicker : public MapAssignmentPicker
{
    Q_OBJECT

public:
    MapSitePicker(ValueNotifier<bool> *active, int assetCount, MapSiteApply onApply,
                  std::optional<QString> currentSiteId, QList<AssetControlSite> sites,
                  QWidget *parent = nullptr);

    static QString title(int assetCount);
    static QString explanation(int assetCount);
    static QString saveErrorOf(const AssetControlException &error);

    const std::optional<QString> &selected() const { return _selected; }
    void choose(const QString &siteId);

protected:
    void fillRows(QVBoxLayout *rows, const QStringList &terms) override;
    bool choiceMade() const override { return _selected.has_value(); }
    QCoro::Task<> save() override;
    QString saveError(const AssetControlException &error) const override;
    QString unconfirmedError() const override;

private:
    MapSiteApply m_onApply;
    QList<AssetControlSite> m_sites;
    std::optional<QString> _selected;
};

// Shows the picker over `context`'s window; completes with the applied site
// after a successful save, and with none after Cancel or when the dialog
// closed itself because `active` turned false.
QCoro::Task<std::optional<QString>> showMapSitePicker(QWidget *context, ValueNotifier<bool> *active,
                                                      int assetCount, MapSiteApply onApply,
                                                      std::optional<QString> currentSiteId,
                                                      QList<AssetControlSite> sites);
