#include "app/widgets/brand_splash.h"

#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme_host.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

const int kPadding = 32;
const int kGap = 32;
const int kIndicatorSize = 20;
const qreal kIndicatorStroke = 2;

// The page itself: the logo over a spinner, centred on the theme's page colour.
class DesktopSplash : public QWidget
{
public:
    explicit DesktopSplash(QWidget *parent)
        : QWidget(parent)
        , logo(new BrandLogo(Brand::current().logoAsset, BrandSplash::logoBounds(), this))
        , indicator(new CVProgressIndicator(kIndicatorSize, kIndicatorStroke, Qt::white, this))
    {
        logo->setFixedSize(logo->sizeHint().expandedTo(QSize(0, 0)));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        column->setSpacing(0);
        column->addStretch(1);
        column->addWidget(logo, 0, Qt::AlignHCenter);
        column->addSpacing(kGap);
        column->addWidget(indicator, 0, Qt::AlignHCenter);
        column->addStretch(1);
        new CVThemeDependency(this, [this] { followTheme(); });
    }

    // Called once the page is in place, and whenever its theme changes.
    void followTheme()
    {
        // On a light page the logo becomes a silhouette in the brand's
        // paper-safe colour; on dark and glass it keeps its own colours.
        const bool light = CV::of(this) == CVTheme::light && !CV::glassIsRenderable(this);
        logo->setSilhouette(light ? std::optional<QColor>(CV::linkOnPaper()) : std::nullopt);
        indicator->setColour(light ? CV::linkOnPaper() : QColor(Qt::white));
        update();
    }

    BrandLogo *logo;
    CVProgressIndicator *indicator;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), CV::surface(this));
    }
};

} // namespace

BrandSplash::BrandSplash(std::optional<CVTheme> theme, QWidget *parent)
    : QWidget(parent)
{
    auto *page = new DesktopSplash(nullptr);
    QWidget *frame = nullptr;
    if (theme) {
        // A forced theme draws without glass and without the wallpaper.
        frame = new QWidget(this);
        CVThemeScope::attach(frame, {*theme, false, true, false});
        frame->setPalette(CV::materialTheme(*theme, false).palette());
        auto *frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        frameLayout->addWidget(page);
    } else {
        frame = new CVThemeHost(page, true, this);
    }
    page->followTheme();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    m_logo = page->logo;
    m_indicator = page->indicator;
}
