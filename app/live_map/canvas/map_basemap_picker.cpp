/*
 * Turns a basemap choice into a list of chips, and the key of a clicked chip back into a new
 * choice, through free functions that hold no state. The widget stores the last choice it was
 * given and builds its buttons afresh from it whenever the choice, the surface or the theme
 * colours change. A click leaves the stored choice alone and hands the new one to the callback, so
 * the owner has to answer with setChoice for the chips to match it.
 */
#include "app/live_map/canvas/map_basemap_picker.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These prefixes make the chips' object names and also let mapBasemapChosen and the row grouping
// tell the two kinds apart, so neither may become the start of the other.
const QString kProviderKey = u"map-layers-provider-"_s;
const QString kStyleKey = u"map-layers-style-"_s;

} // namespace

QString mapProviderLabel(MapProvider provider)
{
    switch (provider) {
    case MapProvider::apple:
        return u"Apple Maps"_s;
    case MapProvider::mapbox:
        return u"Mapbox"_s;
    case MapProvider::google:
        return u"Google Maps"_s;
    }
    return {};
}

// The name is the tail of a provider chip's key and mapBasemapChosen finds the provider by
// comparing it, so the names have to stay distinct.
QString mapProviderName(MapProvider provider)
{
    switch (provider) {
    case MapProvider::apple:
        return u"apple"_s;
    case MapProvider::mapbox:
        return u"mapbox"_s;
    case MapProvider::google:
        return u"google"_s;
    }
    return {};
}

// Built on the first call and kept from then on, so the returned reference stays valid. Each id is
// both the tail of a chip key and the value stored in mapboxStyle.
const QList<MapboxStyleOption> &mapboxStyleOptions()
{
    static const QList<MapboxStyleOption> options {
        {u"streets-v12"_s, u"Light"_s},
        {u"dark-v11"_s, u"Dark"_s},
        {u"outdoors-v12"_s, u"Topo"_s},
    };
    return options;
}

QString mapboxTileStyle(const MapBasemapChoice &choice, bool darkTheme)
{
    // Satellite is tested first, so it wins even when a style is set as well.
    if (choice.satellite)
        return u"satellite-streets-v12"_s;
    if (choice.mapboxStyle)
        return *choice.mapboxStyle;
    return darkTheme ? u"dark-v11"_s : u"streets-v12"_s;
}

QList<MapBasemapChip> mapBasemapChips(const MapBasemapChoice &choice, bool hasGoogleKey,
                                      bool hasAppleMap)
{
    QList<MapBasemapChip> chips;
    for (MapProvider provider : {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
        // A provider that is unavailable gets no chip even when it is the current one; no provider
        // chip is selected then.
        if ((provider == MapProvider::google && !hasGoogleKey)
            || (provider == MapProvider::apple && !hasAppleMap))
            continue;
        chips.append({kProviderKey + mapProviderName(provider), mapProviderLabel(provider),
                      choice.provider == provider});
    }
    chips.append(
        {kStyleKey + u"default"_s, u"Default"_s, !choice.satellite && !choice.mapboxStyle});
    chips.append({kStyleKey + u"satellite"_s, u"Satellite"_s, choice.satellite});
    for (const MapboxStyleOption &style : mapboxStyleOptions())
        chips.append({kStyleKey + style.id, style.label,
                      choice.provider == MapProvider::mapbox && choice.mapboxStyle == style.id
                          && !choice.satellite});
    return chips;
}

// A key without the provider prefix is taken for a style key unchecked.
// "map-layers-style-outdoors-v12", for example, gives Mapbox, the style "outdoors-v12" and
// satellite off.
MapBasemapChoice mapBasemapChosen(const MapBasemapChoice &choice, const QString &key)
{
    MapBasemapChoice chosen = choice;
    if (key.startsWith(kProviderKey)) {
        const QString name = key.mid(kProviderKey.size());
        for (MapProvider provider :
             {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
            if (mapProviderName(provider) == name)
                chosen.provider = provider;
        }
        // Only the provider has changed: satellite and the Mapbox style carry over, so Dark is on
        // again after a switch to Apple and back.
        return chosen;
    }
    const QString style = key.mid(kStyleKey.size());
    if (style == u"default"_s || style == u"satellite"_s) {
        chosen.satellite = style == u"satellite"_s;
        chosen.mapboxStyle.reset();
        return chosen;
    }
    // The named styles belong to Mapbox, so picking one also switches the provider. Satellite has
    // to go off, or mapboxTileStyle would ignore the style.
    chosen.provider = MapProvider::mapbox;
    chosen.mapboxStyle = style;
    chosen.satellite = false;
    return chosen;
}

MapBasemapPicker::MapBasemapPicker(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"map-layers-basemap-picker"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The colours are written into each button's style sheet as text, so a new theme reaches the
    // chips only through a rebuild.
    new CVThemeDependency(this, [this] { rebuild(); });
    rebuild();
}

void MapBasemapPicker::setChoice(const MapBasemapChoice &choice, bool hasGoogleKey,
                                 bool hasAppleMap)
{
    m_choice = choice;
    m_hasGoogleKey = hasGoogleKey;
    m_hasAppleMap = hasAppleMap;
    rebuild();
}

void MapBasemapPicker::setOnDarkSurface(bool dark)
{
    if (dark == m_onDarkSurface)
        return;
    m_onDarkSurface = dark;
    rebuild();
}

// Relies on the constructor having installed the QVBoxLayout, since the cast is unchecked, and on
// the column holding only the rows added below.
void MapBasemapPicker::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            // Deleting a layout item does not delete its widget, so the buttons go first. The
            // stretch at a row's end has no widget, and deleting null does nothing.
            while (QLayoutItem *chip = row->takeAt(0)) {
                delete chip->widget();
                delete chip;
            }
        }
        delete item;
    }
    const CVTokens dark = CVTokens::resolve(CVTheme::dark, false);
    const QColor ink = m_onDarkSurface ? dark.ink : CV::ink(this);
    const QColor accent = m_onDarkSurface ? dark.accent : CV::accent(this);
    const QColor border = m_onDarkSurface ? dark.border : CV::border(this);
    const QString style
        = u"QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 10px;"
          " color: %2; background: transparent; }"
          "QToolButton:checked { background: %3; color: %4; border-color: %3; }"_s.arg(
              border.name(QColor::HexArgb), ink.name(QColor::HexArgb), accent.name(QColor::HexArgb),
              CV::onColour(accent).name(QColor::HexArgb));
    // One row each for the providers, the map views and the Mapbox styles,
    // so that a narrow panel keeps every label whole.
    const auto group = [](const QString &key) {
        if (!key.startsWith(kStyleKey))
            return 0;
        return key == kStyleKey + u"default"_s || key == kStyleKey + u"satellite"_s ? 1 : 2;
    };
    QHBoxLayout *row = nullptr;
    int rowGroup = -1;
    for (const MapBasemapChip &chip : mapBasemapChips(m_choice, m_hasGoogleKey, m_hasAppleMap)) {
        // A row starts wherever the group changes, which gives one row per group only because
        // mapBasemapChips lists each group's chips together. The stretch closes the finished row
        // and keeps its chips at the start.
        if (!row || group(chip.key) != rowGroup) {
            if (row)
                row->addStretch(1);
            row = new QHBoxLayout;
            row->setSpacing(6);
            column->addLayout(row);
            rowGroup = group(chip.key);
        }
        auto *button = new QToolButton(this);
        button->setObjectName(chip.key);
        button->setText(chip.label);
        button->setCheckable(true);
        button->setChecked(chip.selected);
        button->setStyleSheet(style);
        const QString key = chip.key;
        connect(button, &QToolButton::clicked, this, [this, key] {
            // Worked out at the click from the choice stored then. The queued call has this widget
            // as its context, so it is dropped if the picker is destroyed first.
            const MapBasemapChoice chosen = mapBasemapChosen(m_choice, key);
            // Rebuilding deletes the button whose signal is running.
            QMetaObject::invokeMethod(
                this,
                [this, chosen] {
                    if (m_onChosen)
                        m_onChosen(chosen);
                },
                Qt::QueuedConnection);
        });
        row->addWidget(button);
    }
    if (row)
        row->addStretch(1);
}
