// The platform's times read by the client's own fast road and by Qt's ISO
// reading, which every other form falls back to: the same instant to the
// millisecond, or the same refusal, for UTF-16 and UTF-8 text alike.
#include "app/platform_data/map_json.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <optional>

namespace {

struct IsoCase
{
    const char *text;
    bool zonelessIsUtc;
    // What Qt's ISO reading is handed for the same instant: the text itself
    // but where it leaves its zone or time to the reader; null for a refusal.
    const char *qtText;
};

std::optional<qint64> qtMSecs(const char *qtText)
{
    if (!qtText)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(QString::fromUtf8(qtText), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

std::optional<qint64> msecsOf(const std::optional<QDateTime> &time)
{
    if (!time)
        return std::nullopt;
    EXPECT_EQ(time->timeSpec(), Qt::UTC);
    return time->toMSecsSinceEpoch();
}

void expectBothRoads(const QString &text, bool zonelessIsUtc, std::optional<qint64> expected)
{
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(msecsOf(detail::parseIsoDateTime(text, zonelessIsUtc)), expected);
    const QByteArray utf8 = text.toUtf8();
    EXPECT_EQ(msecsOf(detail::parseUtf8IsoDateTime(std::string_view(utf8.data(), utf8.size()),
                                                   zonelessIsUtc)),
              expected);
}

} // namespace

TEST(IsoTimes, eachFormReadsAsQtReadsIt)
{
    const IsoCase cases[] = {
        // The platform's forms.
        {"2026-12-30T13:33:20Z", true, "2026-12-30T13:33:20Z"},
        {"2026-12-30T23:33:20+10:00", true, "2026-12-30T23:33:20+10:00"},
        {"2026-12-30T04:03:20-09:30", true, "2026-12-30T04:03:20-09:30"},
        {"2026-12-30T19:03:20+0530", true, "2026-12-30T19:03:20+0530"},
        {"2026-12-30 13:33:20Z", true, "2026-12-30T13:33:20Z"},
        {"2026-12-30T13:33Z", true, "2026-12-30T13:33Z"},
        {"  2026-12-30T13:33:20Z\n", true, "2026-12-30T13:33:20Z"},
        // Fractions of one to nine digits, and their rounding.
        {"2026-12-30T13:33:20.1Z", true, "2026-12-30T13:33:20.1Z"},
        {"2026-12-30T13:33:20.12+10:00", true, "2026-12-30T13:33:20.12+10:00"},
        {"2026-12-30T13:33:20.123Z", true, "2026-12-30T13:33:20.123Z"},
        {"2026-12-30T13:33:20.0005Z", true, "2026-12-30T13:33:20.0005Z"},
        {"2026-12-30T13:33:20.1235Z", true, "2026-12-30T13:33:20.1235Z"},
        {"2026-12-30T13:33:20.99949Z", true, "2026-12-30T13:33:20.99949Z"},
        {"2026-12-30T13:33:20.123456Z", true, "2026-12-30T13:33:20.123456Z"},
        {"2026-12-30T13:33:20.123456789Z", true, "2026-12-30T13:33:20.123456789Z"},
        {"2026-12-30T13:33:20.9999999999Z", true, "2026-12-30T13:33:20.9999999999Z"},
        {"2026-12-31T23:59:59.9996Z", true, "2026-12-31T23:59:59.9996Z"},
        {"2026-12-31T23:59:59.9996+10:00", true, "2026-12-31T23:59:59.9996+10:00"},
        // Leap days and the ends of months.
        {"2024-02-29T12:00:00Z", true, "2024-02-29T12:00:00Z"},
        {"2000-02-29T12:00:00Z", true, "2000-02-29T12:00:00Z"},
        {"2023-02-29T12:00:00Z", true, nullptr},
        {"1900-02-29T12:00:00Z", true, nullptr},
        {"2026-04-31T12:00:00Z", true, nullptr},
        {"2026-12-31T12:00:00Z", true, "2026-12-31T12:00:00Z"},
        {"1969-12-31T23:59:59.999Z", true, "1969-12-31T23:59:59.999Z"},
        {"1601-01-01T00:00:00Z", true, "1601-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", true, "9999-12-31T23:59:59Z"},
        // Fields out of range, which Qt judges.
        {"2026-13-01T12:00:00Z", true, nullptr},
        {"2026-00-10T12:00:00Z", true, nullptr},
        {"2026-12-32T12:00:00Z", true, nullptr},
        {"2026-12-00T12:00:00Z", true, nullptr},
        {"2026-12-30T24:00:00Z", true, "2026-12-30T24:00:00Z"},
        {"2026-12-30T25:00:00Z", true, nullptr},
        {"2026-12-30T12:60:00Z", true, nullptr},
        {"2026-12-30T12:00:60Z", true, nullptr},
        {"2026-12-30T12:00:00+24:00", true, "2026-12-30T12:00:00+24:00"},
        {"2026-12-30T12:00:00+10:60", true, "2026-12-30T12:00:00+10:60"},
        {"0000-01-01T00:00:00Z", true, "0000-01-01T00:00:00Z"},
        // Zoneless text, a date alone, and forms only Qt reads.
        {"2026-12-30T13:33:20", true, "2026-12-30T13:33:20Z"},
        {"2026-12-30T13:33:20.5", true, "2026-12-30T13:33:20.5Z"},
        {"2026-12-30T13:33:20", false, "2026-12-30T13:33:20"},
        {"2026-12-30", true, "2026-12-30T00:00:00Z"},
        {"2026-12-30T13:33:20,5Z", true, "2026-12-30T13:33:20,5Z"},
        // Junk, and an offset of hours alone, which the platform never sends.
        {"2026-12-30T13:33:20+10", true, nullptr},
        {"", true, nullptr},
        {"2026-12-30T13:33:20.Z", true, nullptr},
        {"2026-12-30T13:33:20Zx", true, nullptr},
        {"2026-12-30T13:33:20+1000x", true, nullptr},
        {"2026-12-30X13:33:20Z", true, nullptr},
        {"2026-1a-30T13:33:20Z", true, nullptr},
        {"2026-12-30T13:33:2Z", true, nullptr},
        {"2026-12-30T13:33:20.1.2Z", true, nullptr},
        {"yesterday", true, nullptr},
    };
    for (const IsoCase &entry : cases)
        expectBothRoads(QString::fromUtf8(entry.text), entry.zonelessIsUtc, qtMSecs(entry.qtText));
}

// Instants over four centuries in the platform's forms, with every length
// of fraction and a spread of offsets, where rounding parts most easily.
TEST(IsoTimes, platformFormsAgreeWithQtOverManyInstants)
{
    QRandomGenerator random(90);
    const qint64 from = QDateTime(QDate(1850, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2250, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    for (int round = 0; round < 20000; ++round) {
        const qint64 at = from + qint64(random.bounded(double(to - from)));
        const int offsetMinutes = (random.bounded(2) ? 1 : -1) * random.bounded(24 * 60);
        const QDateTime local
            = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toOffsetFromUtc(offsetMinutes * 60);
        QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const int fractionDigits = int(random.bounded(10));
        if (fractionDigits > 0) {
            QString fraction;
            for (int digit = 0; digit < fractionDigits; ++digit)
                fraction += QChar(u'0' + random.bounded(10));
            text += u'.' + fraction;
        }
        const int hours = std::abs(offsetMinutes) / 60;
        const int minutes = std::abs(offsetMinutes) % 60;
        text += offsetMinutes == 0 && random.bounded(2)
            ? QStringLiteral("Z")
            : QStringLiteral("%1%2:%3")
                  .arg(QChar(offsetMinutes < 0 ? u'-' : u'+'))
                  .arg(hours, 2, 10, QChar(u'0'))
                  .arg(minutes, 2, 10, QChar(u'0'));
        const std::optional<qint64> expected = qtMSecs(text.toUtf8().constData());
        ASSERT_TRUE(expected) << text.toStdString() << " is a time Qt reads";
        expectBothRoads(text, true, expected);
        if (HasFailure())
            break;
    }
}
