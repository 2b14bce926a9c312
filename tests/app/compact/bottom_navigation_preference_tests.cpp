/*
 * Checks that the on/off choice for the bottom navigation survives a restart, is stored in the
 * order it was made and holds when the store refuses. A preference is built over a secure store,
 * then restored or changed, and the tests wait for writing() to fall before they read what is
 * stored under kKey. The first test uses the keychain, which outlasts its objects, so it removes
 * the key before and after; the others use a memory store of their own.
 */
#include "app/navigation/compact/mobile_bottom_navigation_preference.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// setEnabled() returns before its write is done, so the store is read after this wait. A timeout
// ends just this helper: the calling test goes on with the failure recorded.
void waitForWrites(const MobileBottomNavigationPreference &preference)
{
    ASSERT_TRUE(awaitCondition([&] { return !preference.writing(); }, 10s));
}

} // namespace

// The choice is kept in the real keychain, so a new start takes it back.
TEST(MobileBottomNavigationPreferenceTest, theStoredChoiceIsReadBackAfterARestart)
{
    KeychainSecureStorage keychain;
    // A value left by an earlier run would break the expectation that the switch starts on.
    awaitTask(keychain.remove(MobileBottomNavigationPreference::kKey));
    {
        MobileBottomNavigationPreference first(&keychain, nullptr);
        awaitTask(first.restore());
        EXPECT_TRUE(first.enabled());
        first.setEnabled(false);
        waitForWrites(first);
    }
    EXPECT_EQ(awaitTask(keychain.read(MobileBottomNavigationPreference::kKey)), "false");

    KeychainSecureStorage afterRestart;
    MobileBottomNavigationPreference second(&afterRestart, nullptr);
    int notified = 0;
    second.addListener(&second, [&] { ++notified; });
    awaitTask(second.restore());
    EXPECT_FALSE(second.enabled());
    EXPECT_EQ(notified, 1);
    awaitTask(keychain.remove(MobileBottomNavigationPreference::kKey));
}

TEST(MobileBottomNavigationPreferenceTest, quickChangesAreStoredInOrderAndEqualValuesStoredSilently)
{
    MemorySecureStorage storage;
    MobileBottomNavigationPreference preference(&storage, nullptr);
    int notified = 0;
    preference.addListener(&preference, [&] { ++notified; });

    // The switch is already on, so no listener runs, yet the value is still written to the empty
    // store.
    preference.setEnabled(true);
    EXPECT_EQ(notified, 0);
    waitForWrites(preference);
    EXPECT_EQ(awaitTask(storage.read(MobileBottomNavigationPreference::kKey)), "true");

    // Both changes are made without a wait between them. If the writes could overtake each other,
    // "false" might be left in the store.
    preference.setEnabled(false);
    preference.setEnabled(true);
    EXPECT_EQ(notified, 2);
    waitForWrites(preference);
    EXPECT_EQ(awaitTask(storage.read(MobileBottomNavigationPreference::kKey)), "true");
}

TEST(MobileBottomNavigationPreferenceTest, aChoiceMadeBeforeTheReadWinsAndOddValuesAreIgnored)
{
    MemorySecureStorage storage;
    awaitTask(storage.write(MobileBottomNavigationPreference::kKey, "false"));
    MobileBottomNavigationPreference chosen(&storage, nullptr);
    chosen.setEnabled(true);
    awaitTask(chosen.restore());
    EXPECT_TRUE(chosen.enabled());
    waitForWrites(chosen);

    awaitTask(storage.write(MobileBottomNavigationPreference::kKey, "no"));
    MobileBottomNavigationPreference odd(&storage, nullptr);
    awaitTask(odd.restore());
    EXPECT_TRUE(odd.enabled());

    // A locked keychain is no answer: the switch stays as it is and a
    // refused write is dropped.
    storage.setUnavailable(true);
    MobileBottomNavigationPreference locked(&storage, nullptr);
    awaitTask(locked.restore());
    EXPECT_TRUE(locked.enabled());
    // The refused write must still bring writing() down, or the wait would time out. The choice
    // itself stays in memory.
    locked.setEnabled(false);
    waitForWrites(locked);
    EXPECT_FALSE(locked.enabled());
}
