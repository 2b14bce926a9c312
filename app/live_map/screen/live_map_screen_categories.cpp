// The account's category names, for the fleets the map tools do not name:
// the favourites of every client and asset sets. Loaded while the screen is
// active, forgotten when it pauses.
#include "app/live_map/screen/live_map_screen_state.h"

const MapCategoryCatalog &LiveMapScreenState::categoryNames() const
{
    static const MapCategoryCatalog none;
    return _categoryCatalog ? _categoryCatalog->categories() : none;
}

bool LiveMapScreenState::namedByCategoryCatalog() const
{
    return allClientFavourites() || _data->assetIds().has_value();
}

void LiveMapScreenState::loadCategoryCatalog(bool force)
{
    if (_categoryCatalog && !m_disposed)
        _categoryCatalog->load(force);
}

void LiveMapScreenState::_categoryNamesChanged()
{
    if (m_disposed)
        return;
    Q_EMIT categoryNamesChanged();
    Q_EMIT changed();
}
