// How the stored handset credential may be used beside a kiosk binding, in
// the real keychain.
#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/sync/handset_credential.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// What the keychain holds before the call. A retiring token is a personal one that has been marked
// afterwards.
enum class Stored { nothing, personal, retiring, kiosk };

// One row of the table: the stored credential and the binding go in, the permitted use and the
// credential left in the keychain come out.
struct ReconcileCase
{
    const char *name;
    Stored stored;
    const char *storedToken;
    bool bound;
    std::optional<QString> provisioned;
    HandsetUse use;
    // The token stored afterwards, and whether it is a kiosk's.
    std::optional<QString> after;
    bool afterKiosk;
};

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

} // namespace

TEST(HandsetCredentialRow, tokensOfOneCredentialShareTheirRow)
{
    // The number before the dot names the row: both tokens are of row 12, whatever follows it.
    EXPECT_TRUE(sameCredentialRow(QStringLiteral("12.abc"), QStringLiteral("12.xyz")));
    EXPECT_FALSE(sameCredentialRow(QStringLiteral("12.abc"), QStringLiteral("13.abc")));
    EXPECT_FALSE(sameCredentialRow(QStringLiteral(".abc"), QStringLiteral(".abc")))
        << "a dot first names no row";
    // Equal tokens are not enough: "ab" is no number, and "12" below has no dot, so neither names
    // a row.
    EXPECT_FALSE(sameCredentialRow(QStringLiteral("ab.c"), QStringLiteral("ab.c")));
    EXPECT_FALSE(sameCredentialRow(QStringLiteral("12"), QStringLiteral("12")));
    EXPECT_FALSE(sameCredentialRow(QStringLiteral("12.a"), QStringLiteral("x")));
}

TEST(HandsetCredentialReconcile, aKioskBindingTakesOnlyItsOwnRowsPlace)
{
    // Unbound, the stored token stays as it is. Bound, the provisioned token takes over if nothing
    // is stored, if it is the very same token, or if a kiosk token of its row is stored: kiosk
    // 7.old gives way to 7.new with full use. A person's 7.old or a kiosk's 8.old stays and may
    // only drain, so work queued under it can still be sent with the credential it belongs to.
    const ReconcileCase cases[] = {
        {"unbound, nothing", Stored::nothing, "", false, {}, HandsetUse::none, {}, false},
        {"unbound, personal",
         Stored::personal,
         "5.me",
         false,
         {},
         HandsetUse::full,
         text("5.me"),
         false},
        {"unbound, retiring",
         Stored::retiring,
         "5.me",
         false,
         {},
         HandsetUse::drainOnly,
         text("5.me"),
         false},
        {"unbound, a kiosk's",
         Stored::kiosk,
         "7.k",
         false,
         {},
         HandsetUse::drainOnly,
         text("7.k"),
         true},
        {"bound, nothing either side", Stored::nothing, "", true, {}, HandsetUse::none, {}, false},
        {"bound, an empty provisioned token is none", Stored::personal, "5.me", true, text(""),
         HandsetUse::drainOnly, text("5.me"), false},
        {"bound, nothing stored", Stored::nothing, "", true, text("7.new"), HandsetUse::full,
         text("7.new"), true},
        {"bound, the same token unmarked", Stored::personal, "7.k", true, text("7.k"),
         HandsetUse::full, text("7.k"), true},
        {"bound, the same kiosk token", Stored::kiosk, "7.k", true, text("7.k"), HandsetUse::full,
         text("7.k"), true},
        {"bound, a person's token of the same row", Stored::personal, "7.old", true, text("7.new"),
         HandsetUse::drainOnly, text("7.old"), false},
        {"bound, the kiosk's earlier token", Stored::kiosk, "7.old", true, text("7.new"),
         HandsetUse::full, text("7.new"), true},
        {"bound, a kiosk token of another row", Stored::kiosk, "8.old", true, text("7.new"),
         HandsetUse::drainOnly, text("8.old"), true},
        {"bound, a retiring one of the same row", Stored::retiring, "7.k", true, text("7.k"),
         HandsetUse::full, text("7.k"), true},
    };
    for (const ReconcileCase &c : cases) {
        // A keychain for each case, so no token or mark carries over to the next. The identity
        // works on a plain pointer to it, so the keychain is declared first and destroyed last.
        const auto keychain = prestart_test::privateKeychain();
        const HandsetIdentity identity(keychain.get());
        if (c.stored == Stored::kiosk)
            awaitTask(identity.storeKioskToken(text(c.storedToken)), 20s);
        else if (c.stored != Stored::nothing)
            awaitTask(identity.storeToken(text(c.storedToken)), 20s);
        // Marked after storing, so the mark applies to the token just written.
        if (c.stored == Stored::retiring)
            awaitTask(identity.markRetiring(), 20s);

        // The call both answers how the credential may be used and rewrites the keychain, so the
        // stored state is read only after it.
        EXPECT_EQ(awaitTask(reconcileHandsetCredential(identity, c.bound, c.provisioned), 20s),
                  c.use)
            << c.name;
        EXPECT_EQ(awaitTask(identity.token(), 20s), c.after) << c.name;
        EXPECT_EQ(awaitTask(identity.isKioskToken(), 20s), c.afterKiosk) << c.name;
        // Picks the cases that end with the provisioned token stored as the kiosk's. The one that
        // began as retiring shows that the old mark is lifted; left on, it would hold a credential
        // in full use to draining.
        if (c.afterKiosk && c.after == c.provisioned) {
            EXPECT_FALSE(awaitTask(identity.isRetiring(), 20s)) << c.name << ": no longer retiring";
        }
    }
}

TEST(HandsetCredentialRetire, unsentWorkKeepsTheCredential)
{
    const auto keychain = prestart_test::privateKeychain();
    const HandsetIdentity identity(keychain.get());
    awaitTask(identity.storeKioskToken(QStringLiteral("7.k")), 20s);
    // The first argument says whether work is still unsent. While it is, the answer is false and
    // the token stays, since that work needs it.
    EXPECT_FALSE(awaitTask(retireDrainedCredential(true, identity), 20s));
    EXPECT_EQ(awaitTask(identity.token(), 20s), QStringLiteral("7.k"));
    // With nothing left to send the same call removes the token and answers true.
    EXPECT_TRUE(awaitTask(retireDrainedCredential(false, identity), 20s));
    EXPECT_FALSE(awaitTask(identity.token(), 20s));
    EXPECT_FALSE(awaitTask(identity.isKioskToken(), 20s)) << "its marks go with it";
}
