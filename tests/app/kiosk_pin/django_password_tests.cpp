/*
 * Checks that a PIN is verified against a platform hash of the form algorithm$iterations$salt$key,
 * and that the same check works on a background pool. Each row of one table pairs an encoded hash
 * with a PIN and the expected answer, and a single parameterised test runs them all. Known vectors
 * give the matches; a wrong PIN, an iteration count outside the accepted range and a malformed
 * hash must all give false. The pool test repeats a right and a wrong PIN through a task.
 */
#include "app/kiosk/pin/django_password.h"
#include "app/kiosk/pin/pin_hash_pool.h"
#include "tests/app/kiosk_pin/pin_hashes.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QThreadPool>

namespace {

// `name` also becomes part of the test's name in the runner, so it must be unique and made of
// letters, digits and underscores only.
struct HashCase
{
    const char *name;
    QString encoded;
    QString pin;
    bool matches;
};

class DjangoPasswordTest : public ::testing::TestWithParam<HashCase>
{
};

// The derived key for the password `passwd`, the salt `salt` and one iteration; the refused rows
// reuse it with another part of the hash changed.
const QString kRfcKey1 = QStringLiteral(
    "VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLxJypzM8Xm2RZkWZLOdd+8xfHG4RbHjC9UJESBB06GXgw==");

// The count is passed as text so that rows can hold what is no number, such as `1e0` or nothing.
// Both places are filled by a single arg() call, which does not search the inserted text for
// further place markers.
QString withIterations(const char *iterations)
{
    return QStringLiteral("pbkdf2_sha256$%1$salt$%2")
        .arg(QString::fromLatin1(iterations), kRfcKey1);
}

} // namespace

TEST_P(DjangoPasswordTest, answersWhetherThePinMatches)
{
    EXPECT_EQ(verifyDjangoPassword(GetParam().encoded, GetParam().pin), GetParam().matches);
}

// RFC 7914 section 11's PBKDF2-HMAC-SHA-256 vectors, written as platform
// hashes, and hashes made by Python's hashlib.
INSTANTIATE_TEST_SUITE_P(
    Hashes, DjangoPasswordTest,
    ::testing::Values(
        HashCase {"rfcOneIteration", withIterations("1"), QStringLiteral("passwd"), true},
        HashCase {
            "rfc80000Iterations",
            QStringLiteral("pbkdf2_sha256$80000$NaCl$TdzY9guYviGDDO5e8icB+"
                           "WQaRBjQTAQUrv8Ih2s0q1ah1CWhIlgzVJrbhBtRybMXaicr3ruh0HhHj2Kzl/M8jQ=="),
            QStringLiteral("Password"), true},
        HashCase {"hashlibFourDigits", pin_hashes::kAda4821, QStringLiteral("4821"), true},
        HashCase {"hashlibTwelveDigits", pin_hashes::kCy908172635401,
                  QStringLiteral("908172635401"), true},
        HashCase {"hashlibWrongPin", pin_hashes::kAda4821, QStringLiteral("4822"), false},
        HashCase {"hashlibPinWithADigitMore", pin_hashes::kAda4821, QStringLiteral("48210"), false},
        HashCase {
            "utf8Salt",
            QStringLiteral("pbkdf2_sha256$2$sälz$P9Pkrq9JrEuSZryyJYJWN/HPZl+u6889Hu6lEQ8OAAI="),
            QStringLiteral("4821"), true},
        HashCase {"keyLengthFromTheHash",
                  QStringLiteral("pbkdf2_sha256$2$Qm9sdGVk7Salt$VMc7K3FnaYmjxZRZFvRZaQ=="),
                  QStringLiteral("4821"), true},
        HashCase {"zeroIterations", withIterations("0"), QStringLiteral("passwd"), false},
        HashCase {"overFiveMillionIterations", withIterations("5000001"), QStringLiteral("passwd"),
                  false},
        HashCase {"negativeIterations", withIterations("-1"), QStringLiteral("passwd"), false},
        HashCase {"iterationsNotDecimal", withIterations("1e0"), QStringLiteral("passwd"), false},
        HashCase {"noIterations", withIterations(""), QStringLiteral("passwd"), false},
        HashCase {"threeParts", QStringLiteral("pbkdf2_sha256$1$") + kRfcKey1,
                  QStringLiteral("passwd"), false},
        HashCase {"fiveParts", withIterations("1") + u'$', QStringLiteral("passwd"), false},
        HashCase {"otherAlgorithm", QStringLiteral("pbkdf2_sha1$1$salt$") + kRfcKey1,
                  QStringLiteral("passwd"), false},
        HashCase {"algorithmInCapitals", QStringLiteral("PBKDF2_SHA256$1$salt$") + kRfcKey1,
                  QStringLiteral("passwd"), false},
        HashCase {"hashNotBase64", QStringLiteral("pbkdf2_sha256$1$salt$Vaw!Eblb"),
                  QStringLiteral("passwd"), false},
        HashCase {"hashDecodesToNothing", QStringLiteral("pbkdf2_sha256$1$salt$"),
                  QStringLiteral("passwd"), false},
        HashCase {"markerOfPlatformChecks", QStringLiteral("checked-by-platform"),
                  QStringLiteral("passwd"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PinHashPoolTest, checksRunOnThePoolOfAtMostFourThreads)
{
    // The limit is compared as at most, so a smaller pool passes too.
    EXPECT_LE(PinHashPool::pool().maxThreadCount(), PinHashPool::kMaxThreads);
    EXPECT_TRUE(awaitTask(checkPinInBackground(pin_hashes::kAda4821, QStringLiteral("4821"))));
    EXPECT_FALSE(awaitTask(checkPinInBackground(pin_hashes::kAda4821, QStringLiteral("0000"))));
}
