#pragma once

#include "toolkit/widgets/notifier.h"

// What the owner of asset-control dialogs allows them: to show their draft
// (after verifying the account again), to keep it hidden while the tab or
// the application is inactive, or nothing: close now without asking.
enum class AssetControlEditorVisibility {
    active,
    hidden,
    closed,
};

using AssetControlEditorVisibilityNotifier = ValueNotifier<AssetControlEditorVisibility>;
