#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// A native screen's say on closing its tab: answers, later, whether the tab
// may close. Guards are held by shared pointer because the workspace tells
// them apart by identity (a readiness test belongs to one guard).
using NativeCloseGuard = std::shared_ptr<const std::function<QCoro::Task<bool>()>>;
// Answers at once whether the screen holds no work an update would lose.
using NativeCloseGuardReadiness = std::function<bool()>;

// A back step a native screen offers before the workspace goes back. The
// handler answers, later, true when back was handled inside the screen.
// Actions compare by label, persistence and handler identity, so a screen
// that registers the same action again changes nothing.
struct NativeWorkspaceBackAction
{
    QString label;
    std::shared_ptr<const std::function<QCoro::Task<bool>()>> handler;
    // Part of the screen's normal navigation, not a transient state such as
    // an open menu.
    bool persistent = false;

    bool operator==(const NativeWorkspaceBackAction &) const = default;
};
