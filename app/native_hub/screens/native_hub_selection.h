#pragma once

#include "app/native_hub/native_hub_action.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the user chose to open from a hub screen; the caller opens it once
// the screen has closed.
struct NativeHubSelection
{
    NativeHubAction action;
    // The opened tab's label: an asset's name, a section's title.
    QString label;
    // The moment a history tab shows: an alert's occurrence.
    std::optional<QDateTime> time;
};
