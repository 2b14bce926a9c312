/*
 * Keeps the picker's chips in step with the live map screen and sends picks back to it. bind()
 * finds the screen among the parents and subscribes to its state; each change then runs sync(),
 * which touches the chips only when the choice or the Google key's presence differs. A pick takes
 * the other way: choose() turns it into a menu entry with entryFor() and hands that to the
 * toolbar.
 */
#include "app/live_map/basemaps/live_map_basemap_picker_section.h"

#include "app/live_map/screen/live_map_screen.h"
#include "app/live_map/toolbar/map_toolbar_controller.h"
#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/live_map_controller.h"

namespace {

// Choices are equal when all three parts are; an unset Mapbox style equals only another unset one.
bool same(const MapBasemapChoice &a, const MapBasemapChoice &b)
{
    return a.provider == b.provider && a.satellite == b.satellite && a.mapboxStyle == b.mapboxStyle;
}

} // namespace

LiveMapBasemapPickerSection::LiveMapBasemapPickerSection(QWidget *parent)
    : MapBasemapPicker(parent)
{
    setOnChosen([this](const MapBasemapChoice &chosen) { choose(chosen); });
    // The layers panel is dark in every theme.
    setOnDarkSurface(true);
    // Made inside a panel on the screen, it shows the screen's choice from
    // the start, so that the panel is sized for it.
    bind();
}

// Names the one menu action that expresses the step between two choices. The order of the tests
// matters, as several can fit the same pair.
MapOptionEntry LiveMapBasemapPickerSection::entryFor(const MapBasemapChoice &current,
                                                     const MapBasemapChoice &chosen)
{
    MapOptionEntry entry;
    if (same(current, chosen))
        return entry;
    // Only the provider differs. Tested before the style: going from Google to Mapbox with
    // "streets-v12" kept in both choices is a provider change, though the style test below would
    // accept it too.
    if (chosen.provider != current.provider && chosen.satellite == current.satellite
        && chosen.mapboxStyle == current.mapboxStyle) {
        entry.action = MapOptionAction::provider;
        entry.value = mapProviderName(chosen.provider);
    } else if (chosen.mapboxStyle && chosen.provider == MapProvider::mapbox && !chosen.satellite) {
        entry.action = MapOptionAction::style;
        entry.value = *chosen.mapboxStyle;
    } else {
        // What is left is told by the view alone and needs no value.
        entry.action = chosen.satellite ? MapOptionAction::satellite : MapOptionAction::road;
    }
    return entry;
}

void LiveMapBasemapPickerSection::showEvent(QShowEvent *event)
{
    MapBasemapPicker::showEvent(event);
    // A second try for a picker that was put under the screen only after it was made.
    bind();
}

void LiveMapBasemapPickerSection::bind()
{
    // Once bound, later show events stop here; otherwise each would add another connection and
    // sync() would run several times per change.
    if (m_screen)
        return;
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *screen = qobject_cast<LiveMapScreen *>(widget)) {
            m_screen = screen;
            break;
        }
    }
    if (!m_screen)
        return;
    // With `this` as the context object, the connection ends when the picker is destroyed.
    connect(&m_screen->state(), &LiveMapScreenState::changed, this,
            &LiveMapBasemapPickerSection::sync);
    sync();
}

void LiveMapBasemapPickerSection::sync()
{
    const MapToolbarController *toolbar = m_screen ? m_screen->toolbar() : nullptr;
    // Nothing is remembered as shown, so the next state change tries again.
    if (!toolbar)
        return;
    const MapBasemapChoice choice = toolbar->basemap().choice();
    const std::optional<LiveMapBootstrap> &bootstrap = m_screen->state().data().bootstrap();
    // A missing bootstrap, a missing key and an empty key all count as no key.
    const bool googleKey = bootstrap && !bootstrap->googleMapsKey.value_or(QString()).isEmpty();
    // The screen changes with every stream update; the chips only with these.
    if (m_shownChoice && same(*m_shownChoice, choice) && m_shownGoogleKey == googleKey)
        return;
    m_shownChoice = choice;
    m_shownGoogleKey = googleKey;
    setChoice(choice, googleKey, toolbar->basemap().appleAvailable);
}

void LiveMapBasemapPickerSection::choose(const MapBasemapChoice &chosen)
{
    MapToolbarController *toolbar = m_screen ? m_screen->toolbar() : nullptr;
    if (!toolbar)
        return;
    // Compared with the toolbar's choice at this moment, not with m_shownChoice, which is only
    // what the chips last showed.
    const MapOptionEntry entry = entryFor(toolbar->basemap().choice(), chosen);
    // Picking the choice already in force sends nothing.
    if (entry.action != MapOptionAction::none)
        toolbar->_selectMapOption(entry);
}
