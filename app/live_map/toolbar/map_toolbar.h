#pragma once

#include "app/live_map/toolbar/map_toolbar_model.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/widgets/cv_icon_button.h"

#include <QHash>
#include <QWidget>

class NativePreferencesSyncToolbarSlot;

// A toolbar icon button that can carry a count badge (fleet status) or a
// small drop-down arrow (map options), and shows when its menu is open.
class MapToolbarButton : public CVIconButton
{
    Q_OBJECT
public:
    MapToolbarButton(const QString &icon, const QString &tooltip, bool compact,
                     QWidget *parent = nullptr);

    void setBadge(int count);
    int badge() const { return m_badge; }
    void setDropDown(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_badge = 0;
    bool m_dropDown = false;
};

// The connection dot: green while the live fleet is connected, else amber;
// its tooltip says the connection state.
class MapConnectionDot : public QWidget
{
    Q_OBJECT
public:
    MapConnectionDot(bool compact, QWidget *parent = nullptr);

    void setState(bool connected, const QString &status);
    bool connected() const { return m_connected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_connected = false;
    QString m_status;
};

// The live map's toolbar row: fleet status, map options, search, saved
// views, the connection dot, refresh and the account sync indicator, at
// full size in the screen's own top bar or compact in a tab's toolbar dock.
// It shows what it is given and says which control was pressed.
class MapToolbarRow : public QWidget
{
    Q_OBJECT
public:
    // `colour` is the sync indicator's.
    MapToolbarRow(bool compact, NativePreferencesSyncIndicator::AccountSync *accountSync,
                  const QColor &colour, QWidget *parent = nullptr);

    void setInputs(const MapToolbarInputs &inputs);
    void setColour(const QColor &colour);
    void setMenuOpen(bool open);
    bool compact() const { return m_compact; }
    const MapToolbarInputs &inputs() const { return m_inputs; }

    // The control with `key` ("map-search-toggle", ...); null when absent.
    QWidget *control(const QString &key) const;
    MapToolbarButton *mapOptionsButton() const { return m_mapOptions; }
    NativePreferencesSyncToolbarSlot *syncSlot() const { return m_syncSlot; }

Q_SIGNALS:
    void fleetStatusPressed();
    void mapOptionsPressed();
    void searchPressed();
    void savedViewsPressed();
    void refreshPressed();

private:
    MapToolbarButton *addButton(MapToolbarControlKind kind, void (MapToolbarRow::*signal)());

    bool m_compact = false;
    MapToolbarInputs m_inputs;
    // The screen hands the inputs on every change of its state.
    bool m_inputsShown = false;
    QHash<MapToolbarControlKind, QWidget *> m_controls;
    MapToolbarButton *m_mapOptions = nullptr;
    MapConnectionDot *m_dot = nullptr;
    NativePreferencesSyncToolbarSlot *m_syncSlot = nullptr;
};
