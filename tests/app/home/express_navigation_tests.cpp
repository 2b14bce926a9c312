// Which express section a platform page belongs to, and the express
// session's ownership of its toolbar states.
#include "app/express/express_navigation.h"
#include "app/express/express_session_controller.h"
#include "app/express/history_toolbar_controller.h"
#include "app/express/native_inbox_controller.h"
#include "app/express/prestart_home_toolbar_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace {

// A path and the section it should open; no value means the path belongs to none.
struct PathCase
{
    const char *path;
    std::optional<ExpressDestination> destination;
};

// GoogleTest finds this overload through the type's namespace and names a failing case by its
// path. Without it the parameter would be printed as raw bytes.
void PrintTo(const PathCase &value, std::ostream *out)
{
    *out << value.path;
}

class ExpressNavigationTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(ExpressNavigationTest, classifiesThePathAlone)
{
    const PathCase &c = GetParam();
    const QUrl url(QStringLiteral("https://app.corvessen.example") + QString::fromUtf8(c.path)
                   + QStringLiteral("?client_id=4"));
    EXPECT_EQ(ExpressNavigation::destination(url), c.destination);
    // Scheme, host and query play no part.
    EXPECT_EQ(ExpressNavigation::destination(
                  QUrl(QStringLiteral("http://elsewhere.test") + QString::fromUtf8(c.path))),
              c.destination);
}

using D = ExpressDestination;
constexpr std::nullopt_t none = std::nullopt;

// The pairs mark the edges of each rule. A closing slash is often required (/map/ but not /map)
// and case counts (/Map/ fails). Some rules are bare prefixes, so /notification- alone matches. A
// report job's id takes hexadecimal digits in either case and hyphens, so xyz fails, and download
// numbers may not begin with zero: 7 passes, 07 does not. Among the connect pages google is known
// and github is not.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExpressNavigationTest,
    ::testing::Values(
        PathCase {"/", D::home}, PathCase {"/app/home/", D::home}, PathCase {"/app/home", none},
        PathCase {"/map/", D::map}, PathCase {"/map", none}, PathCase {"/Map/", none},
        PathCase {"/map-view/trips/", D::map}, PathCase {"/asset_immobilisation/", D::map},
        PathCase {"/asset_settings/", D::map}, PathCase {"/asset-settings/12/", D::map},
        PathCase {"/native-hub/notifications/", D::inbox},
        PathCase {"/notifications/", D::notifications},
        PathCase {"/notification-rules/", D::notifications},
        PathCase {"/notification-", D::notifications}, PathCase {"/reports/", D::reports},
        PathCase {"/reports/trips/", D::reports}, PathCase {"/automatic-reports/", D::reports},
        PathCase {"/report-builder/", D::reports},
        PathCase {"/api/report-jobs/3f2a-BC09/download/", D::reports},
        PathCase {"/api/report-jobs/3f2a-bc09/download/12/", D::reports},
        PathCase {"/api/report-jobs/3f2a/download/012/", none},
        PathCase {"/api/report-jobs/xyz/download/", none}, PathCase {"/download/7/", D::reports},
        PathCase {"/download/07/", none}, PathCase {"/download/7", none},
        PathCase {"/pre-start/", D::prestarts}, PathCase {"/pre-starts/", D::prestarts},
        PathCase {"/pre-start-history/", D::prestarts}, PathCase {"/prestart/", none},
        PathCase {"/inductions/4/", D::prestarts},
        PathCase {"/app/offline-prestarts/", D::prestarts},
        PathCase {"/installer-page/", D::installer}, PathCase {"/installer/step/", D::installer},
        PathCase {"/profile/", D::account}, PathCase {"/account/delete/", D::account},
        PathCase {"/account-deleted/", D::account}, PathCase {"/website-user-history/", D::account},
        PathCase {"/change-password/", D::account}, PathCase {"/connect-google/", D::account},
        PathCase {"/disconnect-apple/", D::account}, PathCase {"/connect-google", none},
        PathCase {"/connect-github/", none}, PathCase {"/apps/", none},
        PathCase {"/dashboard/", none}));

TEST(ExpressDestination, namesEachSectionWithItsIcon)
{
    EXPECT_EQ(expressDestinationLabel(D::prestarts), QStringLiteral("Pre-starts"));
    EXPECT_EQ(expressDestinationLabel(D::account), QStringLiteral("My account"));
    // An icon is a string of one character, to be drawn with an icon font.
    EXPECT_EQ(expressDestinationIcon(D::home), QString(QChar(0xF107)));
    EXPECT_EQ(expressDestinationIcon(D::reports), QString(QChar(0xEE95)));
}

TEST(ExpressSessionController, disposesEachToolbarStateOnceInOrder)
{
    QStringList disposed;
    // Held by a plain pointer because dispose() also arranges the session's own deletion; a second
    // owner would delete it twice.
    auto *session = new ExpressSessionController;
    EXPECT_FALSE(session->inbox()->active());
    EXPECT_FALSE(session->prestartHome()->active());
    EXPECT_TRUE(session->history()->title().isEmpty());
    EXPECT_FALSE(session->history()->active());
    // The handlers write to the local list by reference, so the session has to be destroyed before
    // the test returns. Each destruction adds one entry, which exposes both a wrong order and a
    // repeat.
    QObject::connect(session->inbox(), &QObject::destroyed,
                     [&] { disposed << QStringLiteral("inbox"); });
    QObject::connect(session->prestartHome(), &QObject::destroyed,
                     [&] { disposed << QStringLiteral("prestarts"); });
    QObject::connect(session->history(), &QObject::destroyed,
                     [&] { disposed << QStringLiteral("history"); });
    QObject::connect(session, &QObject::destroyed, [&] { disposed << QStringLiteral("session"); });

    // The three toolbar states are destroyed inside this call, in the order listed. The session
    // itself is not in the list yet: it goes later, through a deferred delete.
    session->dispose();
    EXPECT_EQ(disposed,
              (QStringList {QStringLiteral("inbox"), QStringLiteral("prestarts"),
                            QStringLiteral("history")}));
    // No event loop runs here, so the deferred delete has to be delivered by hand. Four entries in
    // total prove that nothing was destroyed twice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(disposed.size(), 4);
    EXPECT_EQ(disposed.last(), QStringLiteral("session"));
}

} // namespace
