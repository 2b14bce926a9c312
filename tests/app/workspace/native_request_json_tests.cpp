/*
 * Pins down isPlatformRecordId: plain decimal ids from 1 to 2147483647 pass, while signs, spaces,
 * letters, leading zeros and larger values fail.
 */
#include "app/workspace/native_request_json.h"

#include <gtest/gtest.h>

TEST(PlatformRecordId, followsTheIdRule)
{
    for (const char *valid : {"1", "42", "2147483647", "1000000000"})
        EXPECT_TRUE(isPlatformRecordId(QLatin1String(valid))) << valid;
    for (const char *invalid : {"", "0", "042", "2147483648", "9999999999", "12345678901", "-1",
                                "+1", " 1", "1a", "\u0661"})
        EXPECT_FALSE(isPlatformRecordId(QString::fromUtf8(invalid))) << invalid;
}
