#pragma once

#include <QString>

#include <optional>

// The sign-in state that decides which card the boot screen shows.
struct BootCardState
{
    bool accountDeleted = false;
    bool locked = false;
    // The saved sign-in cannot be unlocked on this machine at all.
    bool unlockUnavailable = false;
    bool restoreFailed = false;
    std::optional<QString> bootError;
    bool bootErrorCancelled = false;
    bool signInStarted = false;
    bool welcome = false;
};

// What each card's buttons do (the boot screen runs them).
enum class BootCardAction {
    signInAfterAccountDeleted,
    unlockAgain,
    tryRestoreAgain,
    signInAfterError,
    signInFromWelcome,
    // Gives up a saved sign-in that cannot be unlocked here and signs in anew.
    signInAfresh,
};

struct BootCard
{
    QString title;
    std::optional<QString> message;
    // The raw failure text, shown for diagnosis.
    std::optional<QString> detail;
    QString buttonLabel;
    BootCardAction action;
    std::optional<QString> secondaryLabel;
    std::optional<BootCardAction> secondaryAction;

    bool operator==(const BootCard &) const = default;
};

// The card for `state`, the first that applies in the order account deleted,
// locked, restore failed, sign-in error, welcome; none when no card applies
// (the splash or the workspace shows then).
std::optional<BootCard> bootCardFor(const BootCardState &state, const QString &brandName);

// The user's text for a boot failure.
QString friendlyError(const std::optional<QString> &text, const QString &brandName);
