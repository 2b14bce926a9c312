#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

#include <optional>

// A failure of asset control, with what the caller should do about it.
// Screens show message() unchanged.
class AssetControlException : public AppException
{
public:
    struct Flags
    {
        // The platform lacks an endpoint or capability this feature needs.
        bool updateRequired = false;
        // The web session is missing, expired or not the one the client
        // pinned.
        bool sessionExpired = false;
        // With sessionExpired: a session is there but belongs to another
        // sign-in; reopen the feature rather than sign in again.
        bool accountChanged = false;
        // The platform refused a write because the asset changed (409).
        bool conflict = false;
        std::optional<int> statusCode;
    };

    explicit AssetControlException(QString message);
    AssetControlException(QString message, Flags flags);

    const Flags &flags() const { return m_flags; }
    std::optional<int> statusCode() const { return m_flags.statusCode; }
    bool conflict() const { return m_flags.conflict; }
    bool sessionExpired() const { return m_flags.sessionExpired; }
    bool accountChanged() const { return m_flags.accountChanged; }
    bool updateRequired() const { return m_flags.updateRequired; }

private:
    Flags m_flags;
};

// Platform data that breaks a reading rule. Its fixed sentence names the
// rule; the client replaces it with a message for people before a screen
// sees it.
class AssetControlFormatException : public AssetControlException
{
public:
    using AssetControlException::AssetControlException;
};

// A value the caller passed that cannot be sent, refused before any
// request. `name()` is the argument's name where the message needs one.
class AssetControlArgumentException : public AssetControlException
{
public:
    explicit AssetControlArgumentException(QString message, QString name = {});

    const QString &name() const { return m_name; }

private:
    QString m_name;
};
