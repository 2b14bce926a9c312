/*
 * Checks which lines debugPrint writes to standard error under different logging filter rules.
 * Each case installs its rules, prints three lines in two categories with standard error
 * redirected to a temporary file, and compares the bytes read back. Both the filter rules and the
 * descriptor belong to the whole process, so each is put back afterwards.
 */
#include "toolkit/foundation/debug_print.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

CORVESSEN_LOGGING_CATEGORY(lcQuiet, "corvessen.test.quiet")
CORVESSEN_LOGGING_CATEGORY(lcLoud, "corvessen.test.loud")

// What `write` sends to standard error, read back from a file that stands
// in for it meanwhile.
template<typename Write> QByteArray capturedStandardError(Write write)
{
    std::FILE *capture = std::tmpfile();
    // Text already buffered goes to the real standard error, not into the capture.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    write();
    // Flushing has to come before the descriptor is restored, or buffered lines would miss the
    // file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile file;
    file.open(capture, QIODevice::ReadOnly);
    // Duplicated descriptors share one file offset, which the writes left at the end.
    file.seek(0);
    const QByteArray text = file.readAll();
    file.close();
    // QFile does not close a FILE it was handed, so the temporary file is closed, and thereby
    // deleted, here.
    std::fclose(capture);
    return text;
}

struct RuleCase
{
    const char *rules;
    const char *expected;
};

class DebugPrintRulesTest : public testing::TestWithParam<RuleCase>
{
protected:
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

TEST_P(DebugPrintRulesTest, aCategoryTurnedOffDropsOnlyItsOwnLinesAndKeepsTheirText)
{
    QLoggingCategory::setFilterRules(QString::fromUtf8(GetParam().rules));

    const QByteArray written = capturedStandardError([] {
        debugPrint(lcQuiet(), QStringLiteral("[CV-QUIET] first — 1"));
        debugPrint(lcLoud(), QStringLiteral("[CV-LOUD] second"));
        debugPrint(lcQuiet(), QStringLiteral("[CV-QUIET] third"));
    });

    EXPECT_EQ(written, QByteArray(GetParam().expected));
}

// Later rules win: in the last case the wildcard mutes both categories and the second rule brings
// the loud one back, so one line of three remains.
INSTANTIATE_TEST_SUITE_P(
    Rules, DebugPrintRulesTest,
    testing::Values(
        RuleCase {"", "[CV-QUIET] first — 1\n[CV-LOUD] second\n[CV-QUIET] third\n"},
        // Distributions that mute debug output everywhere leave these lines alone.
        RuleCase {"*.debug=false", "[CV-QUIET] first — 1\n[CV-LOUD] second\n[CV-QUIET] third\n"},
        RuleCase {"corvessen.test.quiet=false", "[CV-LOUD] second\n"},
        RuleCase {"corvessen.test.quiet.info=false", "[CV-LOUD] second\n"},
        RuleCase {"corvessen.test.*=false\ncorvessen.test.loud=true", "[CV-LOUD] second\n"}));
