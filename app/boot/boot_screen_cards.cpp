/*
 * Chooses the one card that fits the boot state and returns it as plain values, with no widgets
 * involved. The flags are tested in a fixed order and the first match returns, so a state with
 * several flags set still gives one card. Buttons are described by a label and an action value,
 * which the caller has to carry out. Raw failure texts become user texts through substring
 * matching, and the error card relies on the exact wording this yields.
 */
#include "app/boot/boot_screen_cards.h"

namespace {

const QString kSignIn = QStringLiteral("Sign In");

// Needs `state.bootError` to be set, which bootCardFor has tested. The message can be read below
// because friendlyError returns a text for whatever input it gets.
BootCard signInErrorCard(const BootCardState &state, const QString &brandName)
{
    std::optional<QString> message = friendlyError(state.bootError, brandName);
    // The tests below run on the friendly text, not the raw one. A raw "error 3" has become
    // "Couldn't open the sign-in screen...", which matches "couldn't open", so rewording
    // friendlyError can change which messages are dropped here.
    const QString lowered = message->toLower();
    // Before any sign-in started, a screen that could not open or a cancel
    // needs no explanation: the button says what to do.
    if (!state.signInStarted && (lowered.contains(u"couldn't open") || lowered.contains(u"cancel")))
        message.reset();
    std::optional<QString> detail;
    // A cancelled sign-in keeps its friendly message but shows no raw text.
    if (state.signInStarted && !state.bootErrorCancelled)
        detail = state.bootError;
    return {QStringLiteral("Sign in to ") + brandName, message,      detail,      kSignIn,
            BootCardAction::signInAfterError,          std::nullopt, std::nullopt};
}

// The secondary label and the secondary action are set together or left out together, so a card
// never has one without the other.
BootCard lockedCard(const BootCardState &state, const QString &brandName)
{
    const QString title = brandName + QStringLiteral(" is locked");
    // Where this computer cannot check the password, unlocking can only bring
    // the same card back: signing in again is the one way on.
    if (state.unlockUnavailable) {
        return {title,
                QStringLiteral("This computer cannot check your account password, so your saved "
                               "sign-in cannot be unlocked here. Sign in again to continue."),
                std::nullopt,
                QStringLiteral("Sign in again"),
                BootCardAction::signInAfresh,
                std::nullopt,
                std::nullopt};
    }
    // Signing in again is always offered: an account whose password this
    // machine never accepts would otherwise stay locked out for good.
    return {title,
            QStringLiteral("Enter your Linux account password to unlock your saved sign-in, or "
                           "sign in again."),
            std::nullopt,
            QStringLiteral("Unlock again"),
            BootCardAction::unlockAgain,
            QStringLiteral("Sign in again"),
            BootCardAction::signInAfresh};
}

} // namespace

std::optional<BootCard> bootCardFor(const BootCardState &state, const QString &brandName)
{
    // Tested first, so an account that is both deleted and locked gets the deleted card and no
    // offer to unlock.
    if (state.accountDeleted) {
        return BootCard {QStringLiteral("Account deleted"),
                         QStringLiteral("Your %1 account has been permanently deleted and can no "
                                        "longer be used to sign in.")
                             .arg(brandName),
                         std::nullopt,
                         kSignIn,
                         BootCardAction::signInAfterAccountDeleted,
                         std::nullopt,
                         std::nullopt};
    }
    // `unlockUnavailable` only shapes this card: without `locked` it selects nothing.
    if (state.locked)
        return lockedCard(state, brandName);
    if (state.restoreFailed) {
        return BootCard {
            QStringLiteral("Couldn't restore your sign-in"),
            QStringLiteral("Your saved sign-in could not be accessed. Please try again."),
            std::nullopt,
            QStringLiteral("Try again"),
            BootCardAction::tryRestoreAgain,
            std::nullopt,
            std::nullopt};
    }
    // Tests that an error is present, not that it has text: an empty string still gives the error
    // card, with "Something went wrong." as its message once sign-in has started.
    if (state.bootError)
        return signInErrorCard(state, brandName);
    if (state.welcome) {
        return BootCard {QStringLiteral("Welcome to ") + brandName,
                         QStringLiteral("Sign in to use %1 on this device.").arg(brandName),
                         std::nullopt,
                         kSignIn,
                         BootCardAction::signInFromWelcome,
                         std::nullopt,
                         std::nullopt};
    }
    return std::nullopt;
}

// The first match wins, so the order counts: "Network request cancelled" is reported as a cancel,
// not as a connection problem.
QString friendlyError(const std::optional<QString> &text, const QString &brandName)
{
    // A missing text and an empty one are treated alike. Lowering the case once lets the patterns
    // below be written in lower case.
    const QString lowered = text.value_or(QString()).toLower();
    if (lowered.isEmpty())
        return QStringLiteral("Something went wrong.");
    if (lowered.contains(u"canceled") || lowered.contains(u"cancelled"))
        return QStringLiteral("Sign-in was cancelled.");
    if (lowered.contains(u"error 3") || lowered.contains(u"presentationcontextinvalid"))
        return QStringLiteral("Couldn't open the sign-in screen. Please try again.");
    if (lowered.contains(u"missing token"))
        return QStringLiteral("Sign-in didn't complete. Please try again.");
    if (lowered.contains(u"socket") || lowered.contains(u"network")
        || lowered.contains(u"connection"))
        return QStringLiteral("Couldn't reach %1. Check your internet connection and try again.")
            .arg(brandName);
    return QStringLiteral("Something went wrong. Please try again.");
}
