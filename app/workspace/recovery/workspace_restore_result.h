#pragma once

#include <QStringList>

// What a restore of tabs brought back: tabs opened anew, tabs found already
// open, and a message for every tab that could not open.
struct WorkspaceRestoreResult
{
    int opened = 0;
    int reused = 0;
    QStringList messages;

    bool restoredAny() const { return opened + reused > 0; }
};
