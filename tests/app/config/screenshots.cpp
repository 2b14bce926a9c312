// Offscreen pictures of the splash and the themed building blocks, for a
// person to look at. Written only when CORVESSEN_SHOTS_DIR names a folder.
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_sheet.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/config/theme_fixture.h"
#include "tests/support/async.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page as screens draw it: the page colour with a header in the header
// decoration.
class Page : public QWidget
{
public:
    explicit Page(const QString &title)
        : m_title(title)
    {
        auto *layout = new QVBoxLayout(this);
        // The top margin clears the header of 52 painted below and leaves a gap of 20 under it.
        layout->setContentsMargins(24, 72, 24, 24);
        layout->setSpacing(14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The surface colour depends on the theme. In glass it is fully transparent, so this fill
        // leaves what lies behind the page as it is.
        painter.fillRect(rect(), CV::surface(this));
        const QRectF header(0, 0, width(), 52);
        CV::headerDecoration(this).paint(painter, header);
        painter.setPen(Qt::white);
        painter.setFont(CV::heading(this).font(font()));
        // Indented by 24 to line up with the left margin of the content, and centred in the height
        // of the header.
        painter.drawText(header.adjusted(24, 0, 0, 0), Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
};

// The style is applied once, starting from the label's own font and palette. A label does not
// follow a later change of theme, so the theme has to be chosen before the label is made.
QLabel *tokenLabel(const QString &text, const CVTextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font(label->font()));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.colour);
    label->setPalette(palette);
    return label;
}

// Builds the page from the outside in: the card gets an empty body, the page is filled and put
// into a theme host, and only then do the labels go into the body. What is returned is the host
// without a parent, so the caller has to own it or hand it on.
QWidget *buildingBlocks(const QString &title)
{
    auto *page = new Page(title);
    // The cast relies on the constructor of Page, which installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *cardBody = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBody);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new CVCard(cardBody);
    card->setOnTap([] {});
    layout->addWidget(card);
    layout->addWidget(new CVBanner(QStringLiteral("Couldn't reach the platform. Check your "
                                                  "internet connection and try again."),
                                   QColor::fromRgba(0xFFC0392B), QStringLiteral("error_outline")));
    layout->addWidget(new CVBanner(QStringLiteral("Your saved tabs are up to date."),
                                   QColor::fromRgba(0xFF2E7D32), QStringLiteral("check_circle")));
    layout->addWidget(new CVButton(QStringLiteral("Sign In"), [] {}));
    auto *withIcon = new CVButton(QStringLiteral("Open live map"), [] {});
    withIcon->setIconName(QStringLiteral("map"));
    layout->addWidget(withIcon);
    // Made without a handler, unlike the two buttons above, to picture a button that has nothing
    // to do.
    layout->addWidget(new CVButton(QStringLiteral("Unavailable")));
    layout->addStretch(1);
    // The labels read the tokens of the host they are in, so they are made
    // once the page sits in one.
    auto *host = new CVThemeHost(page);
    cardLayout->addWidget(
        tokenLabel(QStringLiteral("Welcome back"), CV::heading(cardBody), cardBody));
    cardLayout->addWidget(tokenLabel(QStringLiteral("Sign in to use Corvessen on this device. "
                                                    "Your tabs and windows come back as you left "
                                                    "them."),
                                     CV::body(cardBody), cardBody));
    cardLayout->addWidget(
        tokenLabel(QStringLiteral("Last synced 2 minutes ago"), CV::small(cardBody), cardBody));
    return host;
}

class Screenshots : public ThemeTest
{
protected:
    void SetUp() override
    {
        // The base class clears the theme and the wallpaper, so it has to run first, even when the
        // test is then skipped.
        ThemeTest::SetUp();
        m_folder = qEnvironmentVariable("CORVESSEN_SHOTS_DIR");
        // A skip or a failed assertion in SetUp keeps the test's body from running, so save() can
        // rely on a folder that exists.
        if (m_folder.isEmpty())
            GTEST_SKIP() << "set CORVESSEN_SHOTS_DIR to write the pictures";
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    // The assertion leaves only this helper. A picture that cannot be written fails the test, but
    // the loop goes on with the other themes.
    void save(QWidget *widget, const QString &name)
    {
        ASSERT_TRUE(widget->grab().save(QDir(m_folder).filePath(name + QStringLiteral(".png"))));
    }

    QString m_folder;
};

// File name, theme, and whether a wallpaper goes with it. Only glass has one, because without a
// wallpaper it would look the same as dark.
const std::tuple<const char *, CVTheme, bool> kThemes[] = {
    {"dark", CVTheme::dark, false},
    {"light", CVTheme::light, false},
    {"glass", CVTheme::glass, true},
};

TEST_F(Screenshots, splash)
{
    for (const auto &[name, theme, wallpaper] : kThemes) {
        // Comes before the widgets are made, since colours read during construction would
        // otherwise be those of the previous round.
        useTheme(theme, wallpaper);
        BrandSplash splash;
        splash.resize(720, 450);
        splash.show();
        // Runs the event loop for 50 ms, so that showing, layout and pending painting are done
        // before the picture is taken.
        QTest::qWait(50);
        save(&splash, QStringLiteral("splash_%1").arg(QLatin1String(name)));
    }
}

TEST_F(Screenshots, buildingBlocks)
{
    for (const auto &[name, theme, wallpaper] : kThemes) {
        useTheme(theme, wallpaper);
        std::unique_ptr<QWidget> blocks(buildingBlocks(QStringLiteral("Theme: %1").arg(name)));
        blocks->resize(460, 720);
        blocks->show();
        QTest::qWait(50);
        save(blocks.get(), QStringLiteral("blocks_%1").arg(QLatin1String(name)));
    }
}

// One page serves both pictures of a theme. The sheet is opened, pictured, popped and awaited
// before the dialog opens, so the dialog's picture does not show the sheet beneath it. The
// navigator is grabbed, not the page, because the sheet and the dialog lie over the page.
TEST_F(Screenshots, sheetAndDialog)
{
    for (const auto &[name, theme, wallpaper] : kThemes) {
        useTheme(theme, wallpaper);
        Navigator navigator;
        auto *page = buildingBlocks(QStringLiteral("Sheet over a page"));
        // The page has to be in the navigator before it is passed to showCVSheet and showCVDialog,
        // which get nothing else to tell them where to open.
        auto root = navigator.push(new Route(QStringLiteral("/"), page));
        navigator.resize(460, 720);
        navigator.show();
        auto sheet = showCVSheet(
            page,
            [](QWidget *parent) {
                // The texts take their styles from `parent`, the widget the sheet hands in, so
                // they match the place they are shown in. The button's builder below gets its
                // parent in the same way.
                auto *body = new QWidget(parent);
                auto *layout = new QVBoxLayout(body);
                layout->setContentsMargins(22, 0, 22, 0);
                layout->addWidget(
                    tokenLabel(QStringLiteral("Save these tabs"), CV::heading(parent), body));
                for (int i = 1; i <= 12; ++i)
                    layout->addWidget(tokenLabel(QStringLiteral("Tab %1: Fleet overview").arg(i),
                                                 CV::body(parent), body));
                return body;
            },
            [](QWidget *parent) {
                return new CVButton(
                    QStringLiteral("Save"), [] {}, parent);
            });
        QTest::qWait(100);
        save(&navigator, QStringLiteral("sheet_%1").arg(QLatin1String(name)));
        // The task is still open while the sheet is up, so the pop has to come first. Awaiting it
        // before the pop would wait for a sheet that nothing closes.
        navigator.pop();
        awaitTask(std::move(sheet));

        auto dialog = showCVDialog(page, [](QWidget *parent) {
            auto *body = new QWidget(parent);
            auto *layout = new QVBoxLayout(body);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(16);
            layout->addWidget(tokenLabel(QStringLiteral("Log out?"), CV::heading(parent), body));
            layout->addWidget(tokenLabel(QStringLiteral("You will need to sign in again to use "
                                                        "this device."),
                                         CV::body(parent), body));
            layout->addWidget(new CVButton(
                QStringLiteral("Log out"), [] {}, body));
            return body;
        });
        QTest::qWait(100);
        save(&navigator, QStringLiteral("dialog_%1").arg(QLatin1String(name)));
        // The same order as for the sheet. It also finishes the dialog before this round's
        // navigator is destroyed.
        navigator.pop();
        awaitTask(std::move(dialog));
    }
}

} // namespace
