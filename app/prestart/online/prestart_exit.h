#pragma once

#include <QVariant>

#include <optional>

// How a checklist or online entry page closed, for its opener.
enum class PrestartExit {
    // Hand the pre-start to the platform's web page.
    openOnline,
    // The checklist's submission was confirmed online.
    onlineRecorded,
    // The PIN-signed-in operator is no longer the one the page was for.
    handedOver,
    // The kiosk is now bound to another asset.
    machineMoved,
};

// A route's result: the exit as an int, none as a null QVariant.
inline QVariant prestartExitResult(std::optional<PrestartExit> exit)
{
    return exit ? QVariant(int(*exit)) : QVariant();
}

inline std::optional<PrestartExit> prestartExitFrom(const QVariant &result)
{
    bool ok = false;
    const int value = result.toInt(&ok);
    if (!result.isValid() || !ok || value < 0 || value > int(PrestartExit::machineMoved))
        return std::nullopt;
    return PrestartExit(value);
}
