/*
 * Checks how MaintenanceEvidenceFile::fromJson turns a JSON value into a file, or refuses it with
 * a MaintenanceFormatException. The checks run in stages, each with its own message: first the
 * fields and the length of the text, then the Base64 itself, then the decoded bytes. The message a
 * row expects therefore also tells which stage must catch it.
 */
#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/records/maintenance_evidence_file.h"
#include "tests/app/maintenance_records/records_fixtures.h"

#include <gtest/gtest.h>

namespace {

// Takes values and not strings, so that a row can leave a field empty or give it the wrong kind,
// such as the number 12 for the Base64.
MaintenanceValue fileJson(MaintenanceValue name, MaintenanceValue mime, MaintenanceValue base64)
{
    return recordMap({{QStringLiteral("name"), name},
                      {QStringLiteral("mime"), mime},
                      {QStringLiteral("base64"), base64}});
}

// Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
QString encoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

TEST(EvidenceFile, ReadsAFileOnlyAfterItsChecks)
{
    const QByteArray pdf = "%PDF-1.4 tiny";
    const MaintenanceEvidenceFile file = MaintenanceEvidenceFile::fromJson(
        fileJson(QStringLiteral("summary.pdf"), QStringLiteral("application/pdf"), encoded(pdf)));
    EXPECT_EQ(file.name, QStringLiteral("summary.pdf"));
    EXPECT_TRUE(file.isPdf());
    EXPECT_EQ(file.bytes, pdf);
    // Both upper limits at once, and both still accepted: a name of 200 characters and an image of
    // 4 * 1024 * 1024 = 4194304 bytes. The table below goes one past each.
    EXPECT_EQ(
        MaintenanceEvidenceFile::fromJson(fileJson(QString(200, u'a'), QStringLiteral("image/png"),
                                                   encoded(QByteArray(4194304, 'x'))))
            .bytes.size(),
        4194304);

    struct Case
    {
        const char *what;
        MaintenanceValue json;
        const char *message;
    };
    const QString png = QStringLiteral("image/png");
    const QString ok = encoded("\x89PNG");
    // Text may be 16777216 characters long, which is what 12 MiB encodes to. The large PDF has 5 +
    // 12582908 = 12582913 bytes, one more than that, and encodes to 16777220 characters, so it
    // fails on the text. The image of 4194305 bytes encodes to only 5592408, so it gets as far as
    // the check of its contents. A PDF must begin with the five bytes "%PDF-", which four bytes
    // cannot hold.
    const Case cases[] = {
        {"not a map", recordList({}), "Invalid maintenance file."},
        {"no name", fileJson({}, png, ok), "Invalid maintenance file."},
        {"empty name", fileJson(QString(), png, ok), "Invalid maintenance file."},
        {"dot dot", fileJson(QStringLiteral(".."), png, ok), "Invalid maintenance file."},
        {"a folder", fileJson(QStringLiteral("a/b.png"), png, ok), "Invalid maintenance file."},
        {"a backslash", fileJson(QStringLiteral("a\\b.png"), png, ok), "Invalid maintenance file."},
        {"a control", fileJson(QStringLiteral("a\nb.png"), png, ok), "Invalid maintenance file."},
        {"a long name", fileJson(QString(201, u'a'), png, ok), "Invalid maintenance file."},
        {"another type", fileJson(QStringLiteral("a.gif"), QStringLiteral("image/gif"), ok),
         "Invalid maintenance file."},
        {"Base64 as a number", fileJson(QStringLiteral("a.png"), png, 12),
         "Invalid maintenance file."},
        {"too much Base64", fileJson(QStringLiteral("a.png"), png, QString(16777217, u'A')),
         "Invalid maintenance file."},
        {"not Base64", fileJson(QStringLiteral("a.png"), png, QStringLiteral("not*base64")),
         "Invalid Base64 data."},
        {"nothing decoded", fileJson(QStringLiteral("a.png"), png, QString()),
         "Invalid maintenance file contents."},
        {"an image over 4 MiB",
         fileJson(QStringLiteral("a.png"), png, encoded(QByteArray(4194305, 'x'))),
         "Invalid maintenance file contents."},
        // Its Base64 is longer than the text allowed, which is checked first.
        {"a PDF over 12 MiB",
         fileJson(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"),
                  encoded("%PDF-" + QByteArray(12582908, 'x'))),
         "Invalid maintenance file."},
        {"a PDF without its mark",
         fileJson(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), encoded("%PNG-x")),
         "Invalid maintenance file contents."},
        {"a PDF of four bytes",
         fileJson(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), encoded("%PDF")),
         "Invalid maintenance file contents."},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        try {
            MaintenanceEvidenceFile::fromJson(each.json);
            // Does not end the test, so the remaining rows still run after one is wrongly
            // accepted.
            ADD_FAILURE() << "accepted";
        } catch (const MaintenanceFormatException &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(each.message));
        }
    }
}

} // namespace
