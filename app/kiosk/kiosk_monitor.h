#pragma once

#include "app/kiosk/kiosk_api.h"

#include <functional>

// Watches a kiosk screen's binding with the platform. This host binds no
// screen, so its check asks nothing and calls none of its callbacks; they
// are what a host that binds one hands it.
struct KioskMonitor
{
    struct Callbacks
    {
        std::function<QCoro::Task<std::optional<KioskStatus>>(QString token)> status;
        std::function<QCoro::Task<std::optional<QString>>()> token;
        std::function<std::optional<qint64>()> boundAsset;
        // Rebinds the session to the asset and syncs.
        std::function<QCoro::Task<>(std::optional<qint64> asset)> assetMoved;
        std::function<QCoro::Task<bool>()> revoked;
        std::function<QCoro::Task<bool>()> unreachable;
    };

    void check() const { }
    void dispose() { disposed = true; }

    Callbacks callbacks;
    bool disposed = false;
};
