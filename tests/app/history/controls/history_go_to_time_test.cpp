/*
 * Checks how a typed time and a chosen date become a moment inside the replay interval. The form
 * parses the text, joins it with the date and tests the result against the interval, giving either
 * a moment or an error text. The dialog passes its time field to such a form on submit and closes
 * only when a moment comes back.
 */
#include "app/history/controls/history_go_to_time.h"

#include "app/history/controls/history_time_format.h"
#include "tests/app/history/history_fixtures.h"

#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

using namespace historyfixture;

struct TimeText
{
    const char *text;
    // The expected local clock of the moment, or the error.
    const char *clock;
    // Exactly one of clock and error is set in each case; a null clock makes the test expect the
    // error.
    const char *error;
};

class GoToTimeTexts : public testing::TestWithParam<TimeText>
{
};

// Position 10:10 in a replay range from 10:00:00 to 10:30:00.
TEST_P(GoToTimeTexts, submitTheChosenDateAtTheTypedTimeInsideTheInterval)
{
    const TimeText &given = GetParam();
    HistoryGoToTimeForm form(localTime(10, 10), localTime(10, 0), localTime(10, 30));
    form.setTimeText(QString::fromUtf8(given.text));
    const auto moment = form.submit();
    // A good time must also leave no error behind, and its date must be that of the position,
    // since no other date was chosen.
    if (given.clock) {
        ASSERT_TRUE(moment.has_value()) << given.text;
        EXPECT_EQ(HistoryTimeFormat::_clock(*moment), QString::fromUtf8(given.clock));
        EXPECT_EQ(HistoryTimeFormat::localDate(*moment), QDate(2024, 5, 3));
        EXPECT_FALSE(form.error().has_value());
    } else {
        EXPECT_FALSE(moment.has_value()) << given.text;
        EXPECT_EQ(form.error(), QString::fromUtf8(given.error));
    }
}

const char *const kBad = "Enter a time from 00:00:00 to 23:59:59.";
const char *const kOutside = "Choose a time within the replay interval.";

// Hours may have one digit, but minutes need two: "9:05" is read and then found outside the
// interval, while "9:5" is not read at all. Seconds may be left out and count as 0, outer spaces
// are ignored, and both ends of the interval are accepted.
INSTANTIATE_TEST_SUITE_P(
    Texts, GoToTimeTexts,
    testing::Values(TimeText {"10:05", "10:05:00", nullptr},
                    TimeText {" 10:05:07 ", "10:05:07", nullptr},
                    TimeText {"10:30:00", "10:30:00", nullptr},
                    TimeText {"10:00", "10:00:00", nullptr},
                    TimeText {"10:30:01", nullptr, kOutside}, TimeText {"9:05", nullptr, kOutside},
                    TimeText {"09:59:59", nullptr, kOutside}, TimeText {"24:00", nullptr, kBad},
                    TimeText {"12:60", nullptr, kBad}, TimeText {"10:05:60", nullptr, kBad},
                    TimeText {"9.05", nullptr, kBad}, TimeText {"905", nullptr, kBad},
                    TimeText {"9:5", nullptr, kBad}, TimeText {"", nullptr, kBad},
                    TimeText {"100:05", nullptr, kBad}));

TEST(GoToTimeForm, startsAtThePositionAndCombinesTheTimeWithTheChosenDate)
{
    // A replay over two local dates, positioned on the first.
    HistoryGoToTimeForm form(localTime(23, 50, 0, 3), localTime(23, 0, 0, 3),
                             localTime(2, 0, 0, 4));
    EXPECT_EQ(form.timeText(), QStringLiteral("23:50:00"));
    EXPECT_EQ(form.firstDate(), QDate(2024, 5, 3));
    EXPECT_EQ(form.lastDate(), QDate(2024, 5, 4));
    form.setTimeText(QStringLiteral("1:15"));
    // On the 3rd, 1:15 lies before the replay's start at 23:00. Choosing the 4th clears the error
    // and keeps the typed text, so the same time then fits.
    EXPECT_FALSE(form.submit().has_value());
    form.setChosenDate(QDate(2024, 5, 4));
    EXPECT_FALSE(form.error().has_value());
    EXPECT_EQ(form.submit(), localTime(1, 15, 0, 4));
}

TEST(GoToTimeDialog, goSubmitsTheTimeFieldAndStaysOpenOnAnError)
{
    HistoryGoToTimeDialog dialog(
        HistoryGoToTimeForm(localTime(10, 10), localTime(10, 0), localTime(10, 30)));
    auto *field = dialog.findChild<QTimeEdit *>(QStringLiteral("history-replay-time-input"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("10:10:00"));
    field->setTime(QTime(11, 0));
    dialog.submit();
    // 11:00 is past the interval's end, so the dialog has not been accepted, and the error stays
    // in its form for the user to correct.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.form().error(), QStringLiteral("Choose a time within the replay interval."));
    field->setTime(QTime(10, 20, 5));
    dialog.submit();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.moment(), localTime(10, 20, 5));
}

} // namespace
