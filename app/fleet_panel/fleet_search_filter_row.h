#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"

#include <QWidget>

#include <optional>

class CVIconButton;
class QLabel;

// The row under the fleet search field: the search filter in force ("Site:
// North depot") with a control that clears it, or, while the map shows an
// asset set, the set's scope with the way back to the live map; otherwise
// nothing (hidden).
class FleetSearchFilterRow : public QWidget
{
    Q_OBJECT

public:
    explicit FleetSearchFilterRow(QWidget *parent = nullptr);

    void showFilter(const std::optional<MapFleetSearchFilter> &filter);
    // The asset-set scope row replaces the filter row.
    void showAssetSet(const QString &scopeLabel, int available, int withLocation, int unavailable);

    QString text() const;

Q_SIGNALS:
    void clearFilterRequested();
    void returnToLiveMapRequested();

private:
    void showRow(const QString &key, const QString &icon, const QString &text,
                 const QString &closeTip, int maxLines);

    CVIconButton *m_icon;
    QLabel *m_text;
    CVIconButton *m_close;
    bool m_assetSet = false;
};
