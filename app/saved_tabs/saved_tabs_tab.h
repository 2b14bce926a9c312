#pragma once

#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>

class NativeTabRegistry;
class WebviewShellState;

// The saved-tabs screen as a native tab. It shows the signed-in account's
// sets, so its request carries nothing.
struct NativeSavedTabsTabRequest
{
    static constexpr const char *kind = "savedTabs";

    QString title() const { return QStringLiteral("Saved tabs"); }
    QJsonObject toJson() const { return {}; }
    // Unknown keys are ignored.
    static NativeSavedTabsTabRequest fromJson(const QJsonObject &) { return {}; }
};

// The builder is given by whoever holds the store and the verified account;
// without one the kind is unavailable. An open saved-tabs tab is reused, and
// its tabs go when it becomes unavailable (after sign-out or an account
// change).
void registerSavedTabsTabs(NativeTabRegistry &registry,
                           NativeScreenBuilder<NativeSavedTabsTabRequest> builder = {});

// Selects the open saved-tabs tab or opens one; false while unavailable.
bool openNativeSavedTabsTab(WebviewShellState &state);
