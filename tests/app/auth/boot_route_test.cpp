// The boot's decisions: the route it takes, which card shows for a state, and
// the user's text for a failure.
#include "app/boot/boot_route.h"
#include "app/boot/boot_screen_cards.h"

#include <gtest/gtest.h>

namespace {

const QString kBrand = QStringLiteral("Corvessen");

} // namespace

// The four combinations show that the first argument decides alone when it is true; the second
// matters only when the first is false, choosing between sign-in and welcome.
TEST(BootRoute, returningUsersResumeOthersSignInOrSeeTheWelcome)
{
    EXPECT_EQ(chooseBootRoute(true, false), BootRoute::resumeSession);
    EXPECT_EQ(chooseBootRoute(true, true), BootRoute::resumeSession);
    EXPECT_EQ(chooseBootRoute(false, true), BootRoute::signIn);
    EXPECT_EQ(chooseBootRoute(false, false), BootRoute::welcome);
    EXPECT_EQ(bootRouteName(BootRoute::resumeSession), QStringLiteral("BootRoute.resumeSession"));
    // None of the combinations above leads to kiosk, so its name is checked separately.
    EXPECT_EQ(bootRouteName(BootRoute::kiosk), QStringLiteral("BootRoute.kiosk"));
}

// The word is found inside a longer sentence and in capitals, with one l or two. An empty failure
// is not a cancellation.
TEST(BootRoute, cancellationIsRecognisedInEitherSpelling)
{
    EXPECT_TRUE(isSignInCancellation(QStringLiteral("Sign-in was cancelled.")));
    EXPECT_TRUE(isSignInCancellation(QStringLiteral("The operation was CANCELED")));
    EXPECT_FALSE(isSignInCancellation(QStringLiteral("Auth callback missing token")));
    EXPECT_FALSE(isSignInCancellation(QString()));
}

namespace {

struct FriendlyCase
{
    // No failure at all and an empty text are separate inputs, though the cases below expect the
    // same answer for both.
    std::optional<QString> failure;
    QString expected;
};

// Needs no members: each row of the table reaches the test through GetParam.
class FriendlyErrorTest : public ::testing::TestWithParam<FriendlyCase>
{
};

} // namespace

TEST_P(FriendlyErrorTest, mapsTheFailureToTheUsersText)
{
    // The brand is passed in because some of the texts name it, as in "Couldn't reach Corvessen".
    EXPECT_EQ(friendlyError(GetParam().failure, kBrand), GetParam().expected);
}

// Failures are recognised by parts of their text, and cancellation comes first: "canceled
// (network)" mentions the network yet gives the cancellation text. An unknown text such as "boom"
// gets the general message with the advice to try again, which a null or empty one goes without.
INSTANTIATE_TEST_SUITE_P(
    Failures, FriendlyErrorTest,
    ::testing::Values(
        FriendlyCase {std::nullopt, QStringLiteral("Something went wrong.")},
        FriendlyCase {QString(), QStringLiteral("Something went wrong.")},
        FriendlyCase {QStringLiteral("Sign-in was cancelled."),
                      QStringLiteral("Sign-in was cancelled.")},
        FriendlyCase {QStringLiteral("canceled (network)"),
                      QStringLiteral("Sign-in was cancelled.")},
        FriendlyCase {QStringLiteral("ASWebAuthenticationSession error 3."),
                      QStringLiteral("Couldn't open the sign-in screen. Please try again.")},
        FriendlyCase {QStringLiteral("presentationContextInvalid"),
                      QStringLiteral("Couldn't open the sign-in screen. Please try again.")},
        FriendlyCase {QStringLiteral("Auth callback missing token"),
                      QStringLiteral("Sign-in didn't complete. Please try again.")},
        FriendlyCase {
            QStringLiteral("SocketException: refused"),
            QStringLiteral(
                "Couldn't reach Corvessen. Check your internet connection and try again.")},
        FriendlyCase {
            QStringLiteral("Connection closed"),
            QStringLiteral(
                "Couldn't reach Corvessen. Check your internet connection and try again.")},
        FriendlyCase {QStringLiteral("boom"),
                      QStringLiteral("Something went wrong. Please try again.")}));

// A state with nothing set yields no card, so a result may be dereferenced only when the state is
// known to call for one, as in the tests below.
TEST(BootCard, noCardWhileBootingOrSignedIn)
{
    EXPECT_FALSE(bootCardFor({}, kBrand).has_value());
}

// Flags are added and never cleared, so each step proves that the newest outranks all those before
// it. From strongest to weakest: account deleted, locked, restore failed, boot error, welcome.
TEST(BootCard, firstApplyingCardWinsInOrder)
{
    BootCardState state;
    state.welcome = true;
    EXPECT_EQ(bootCardFor(state, kBrand)->title, QStringLiteral("Welcome to Corvessen"));
    EXPECT_EQ(bootCardFor(state, kBrand)->message,
              QStringLiteral("Sign in to use Corvessen on this device."));
    // The welcome flag is still set here, and the error's title replaces the welcome all the same.
    state.bootError = QStringLiteral("boom");
    EXPECT_EQ(bootCardFor(state, kBrand)->title, QStringLiteral("Sign in to Corvessen"));
    state.restoreFailed = true;
    EXPECT_EQ(bootCardFor(state, kBrand)->title, QStringLiteral("Couldn't restore your sign-in"));
    EXPECT_EQ(bootCardFor(state, kBrand)->buttonLabel, QStringLiteral("Try again"));
    state.locked = true;
    EXPECT_EQ(bootCardFor(state, kBrand)->title, QStringLiteral("Corvessen is locked"));
    EXPECT_EQ(bootCardFor(state, kBrand)->buttonLabel, QStringLiteral("Unlock again"));
    state.accountDeleted = true;
    // Copied out of the returned optional, which is a temporary; a reference into it would dangle
    // after this statement.
    const BootCard deleted = *bootCardFor(state, kBrand);
    EXPECT_EQ(deleted.title, QStringLiteral("Account deleted"));
    EXPECT_EQ(deleted.message,
              QStringLiteral("Your Corvessen account has been permanently deleted "
                             "and can no longer be used to sign in."));
    EXPECT_EQ(deleted.action, BootCardAction::signInAfterAccountDeleted);
}

// The same locked state is tried with unlocking possible and then unavailable, to show how the
// fresh sign-in moves from the second button to the main one.
TEST(BootCard, lockedCardOffersAFreshSignInAndOnlyThatWhereUnlockingIsUnavailable)
{
    BootCardState state;
    state.locked = true;
    const BootCard refused = *bootCardFor(state, kBrand);
    EXPECT_EQ(refused.action, BootCardAction::unlockAgain);
    // The secondary label and action are optional, and an empty one compares unequal to a value,
    // so these checks also prove that the second button is there.
    EXPECT_EQ(refused.secondaryLabel, QStringLiteral("Sign in again"));
    EXPECT_EQ(refused.secondaryAction, BootCardAction::signInAfresh);
    EXPECT_TRUE(refused.message->contains(QStringLiteral("Linux account password")));

    // Unlocking would only bring the same card back.
    state.unlockUnavailable = true;
    const BootCard unavailable = *bootCardFor(state, kBrand);
    EXPECT_EQ(unavailable.buttonLabel, QStringLiteral("Sign in again"));
    EXPECT_EQ(unavailable.action, BootCardAction::signInAfresh);
    // With the fresh sign-in on the main button, a second button would only repeat it, so both of
    // its fields must be empty.
    EXPECT_FALSE(unavailable.secondaryLabel);
    EXPECT_FALSE(unavailable.secondaryAction);
    EXPECT_TRUE(
        unavailable.message->contains(QStringLiteral("cannot check your account password")));
}

namespace {

struct ErrorCardCase
{
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits or underscores, as GoogleTest requires.
    const char *name;
    QString failure;
    bool cancelled;
    bool signInStarted;
    // An empty message or detail is an expectation too: the card must then show none.
    std::optional<QString> message;
    std::optional<QString> detail;
};

class SignInErrorCardTest : public ::testing::TestWithParam<ErrorCardCase>
{
};

} // namespace

// Title and button are the same for every row; only the message and the detail depend on the
// failure, the cancellation and whether a sign-in was started.
TEST_P(SignInErrorCardTest, showsMessageAndDetailAsTheFailureWarrants)
{
    const ErrorCardCase &c = GetParam();
    BootCardState state;
    state.bootError = c.failure;
    state.bootErrorCancelled = c.cancelled;
    state.signInStarted = c.signInStarted;
    // Dereferenced without a check because each row sets a boot error, which is enough to call for
    // a card.
    const BootCard card = *bootCardFor(state, kBrand);
    EXPECT_EQ(card.title, QStringLiteral("Sign in to Corvessen"));
    EXPECT_EQ(card.buttonLabel, QStringLiteral("Sign In"));
    EXPECT_EQ(card.message, c.message);
    EXPECT_EQ(card.detail, c.detail);
}

// The first two rows differ only in signInStarted: "error 3" shows neither message nor detail
// before a sign-in, and after one it shows the friendly text with the raw failure as detail. A
// cancellation keeps its message but gets no detail even after a sign-in was started. "keychain
// broke" shows that another kind of failure does get a message before a sign-in, though still no
// detail.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignInErrorCardTest,
    ::testing::Values(
        ErrorCardCase {"couldNotOpenBeforeSignIn", QStringLiteral("error 3"), false, false,
                       std::nullopt, std::nullopt},
        ErrorCardCase {"couldNotOpenAfterSignIn", QStringLiteral("error 3"), false, true,
                       QStringLiteral("Couldn't open the sign-in screen. Please try again."),
                       QStringLiteral("error 3")},
        ErrorCardCase {"socketAfterSignIn", QStringLiteral("socket closed"), false, true,
                       QStringLiteral("Couldn't reach Corvessen. Check your internet connection "
                                      "and try again."),
                       QStringLiteral("socket closed")},
        ErrorCardCase {"cancelledReturningUser", QStringLiteral("Sign-in was cancelled."), true,
                       true, QStringLiteral("Sign-in was cancelled."), std::nullopt},
        ErrorCardCase {"otherBeforeSignIn", QStringLiteral("keychain broke"), false, false,
                       QStringLiteral("Something went wrong. Please try again."), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });
