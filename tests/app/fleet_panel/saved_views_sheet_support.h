#pragma once

// What the saved views sheet says, as the user reads it.

#include "app/fleet_panel/map_saved_views_sheet.h"

#include <QLabel>

#include <optional>

// The sheet's message line, or none while it shows none.
inline std::optional<QString> savedViewsMessage(const MapSavedViewsSheet &sheet)
{
    const auto *label = sheet.findChild<QLabel *>(QStringLiteral("map-saved-views-message"));
    return label && !label->isHidden() ? std::optional(label->text()) : std::nullopt;
}
