/*
 * Builds the map provider's credit links, the row of mark and info button that opens them, and the
 * position of that row beside other panels. The link list depends on provider, imagery and camera;
 * the hosts come from the caller, and only the paths are fixed here. A press on the mark opens the
 * about page directly, while the info button asks for the links at that moment and shows them in a
 * sheet. Every opening of a page goes through the caller's openUrl, and without one a press does
 * nothing.
 */
#include "app/live_map/canvas/map_attribution.h"

#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Assembled from parts rather than parsed, so the host must be a bare name without scheme or path.
QUrl page(const QString &host, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url;
}

// The links and the callback are taken by value because the coroutine outlives the call that
// starts it. The builder copies them again, so the sheet's content does not depend on the row's
// own inputs.
QCoro::Task<> showAttributionSheet(QWidget *context, QList<MapAttributionLink> links,
                                   std::function<bool(const QUrl &)> openUrl)
{
    const CVBuilder build = [links, openUrl](QWidget *parent) -> QWidget * {
        auto *column = new QWidget(parent);
        auto *layout = new QVBoxLayout(column);
        auto *heading = new QLabel(QStringLiteral("Map attribution"), column);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        layout->addWidget(heading);
        for (const MapAttributionLink &link : links) {
            auto *button = new QPushButton(link.label, column);
            button->setFlat(true);
            button->setObjectName(QStringLiteral("map-attribution-link"));
            // The URL is copied into the handler, which runs long after the loop variable is gone.
            QObject::connect(button, &QPushButton::clicked, button, [openUrl, url = link.url] {
                if (openUrl)
                    openUrl(url);
            });
            layout->addWidget(button, 0, Qt::AlignLeft);
        }
        return column;
    };
    // Held in a named task and then awaited, so this coroutine lasts as long as the sheet's task;
    // its result is not used.
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, build);
    co_await std::move(sheet);
}

} // namespace

QUrl MapAttribution::mapboxAbout(const MapAttributionHosts &hosts)
{
    return page(hosts.mapbox, QStringLiteral("/about/maps/"));
}

// Writes the fewest digits that read back as the same double, and keeps a decimal part on whole
// numbers: 12 gives "12.0", 12.5 stays "12.5". Text with an exponent, infinity and NaN get no
// suffix, as ".0" would not make a number of them.
QString MapAttribution::shortestNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && value == std::trunc(value) && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Any provider other than "apple" or "google" gets the Mapbox list. The imagery and the camera
// matter only there.
QList<MapAttributionLink> MapAttribution::links(const QString &provider, bool satellite,
                                                const MapCamera &camera,
                                                const MapAttributionHosts &hosts)
{
    if (provider == u"apple")
        return {{QStringLiteral("Apple Maps"), page(hosts.apple, QStringLiteral("/maps/"))},
                {QStringLiteral("Terms of use"),
                 page(hosts.apple, QStringLiteral("/legal/internet-services/maps/"))}};
    if (provider == u"google")
        return {{QStringLiteral("Google Maps"), page(hosts.google, QStringLiteral("/"))},
                {QStringLiteral("Terms of use"),
                 page(hosts.google, QStringLiteral("/help/terms_maps/"))}};
    QList<MapAttributionLink> links {
        {QStringLiteral("© Mapbox"), mapboxAbout(hosts)},
        {QStringLiteral("© OpenStreetMap"),
         page(hosts.openStreetMap, QStringLiteral("/copyright"))},
    };
    if (satellite)
        links.append({QStringLiteral("© Maxar"), page(hosts.maxar, QStringLiteral("/"))});
    QUrl feedback = page(hosts.mapboxFeedback, QStringLiteral("/feedback/"));
    // The order is longitude, latitude, zoom: a centre at longitude 10.5, latitude 59 and zoom 12
    // gives "/10.5/59.0/12.0".
    feedback.setFragment(u'/' + shortestNumber(camera.center.longitude) + u'/'
                         + shortestNumber(camera.center.latitude) + u'/'
                         + shortestNumber(camera.zoom));
    links.append({QStringLiteral("Improve this map"), feedback});
    return links;
}

MapAttributionRow::MapAttributionRow(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("mapbox-attribution"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // No logo image ships with this build: the word stands in its place.
    auto *mark = new QPushButton(QStringLiteral("Mapbox"), this);
    mark->setObjectName(QStringLiteral("mapbox-logo"));
    mark->setFixedSize(88, 48);
    mark->setFlat(true);
    mark->setCursor(Qt::PointingHandCursor);
    // Like the map's other controls, it never takes the focus from the map
    // when the window comes forward: the map's shortcuts come first.
    mark->setFocusPolicy(Qt::NoFocus);
    mark->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: 700;"
                       " font-size: 15px; background: transparent; border: none; }"));
    auto *shadow = new QGraphicsDropShadowEffect(mark);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 200));
    mark->setGraphicsEffect(shadow);
    connect(mark, &QPushButton::clicked, this, [this] {
        if (m_inputs.openUrl)
            m_inputs.openUrl(MapAttribution::mapboxAbout(m_inputs.hosts));
    });
    auto *info = new CVIconButton(QStringLiteral("info"), QStringLiteral("Map attribution"),
                                  QSize(48, 48), 18, this);
    info->setObjectName(QStringLiteral("map-attribution-info"));
    info->setColour(Qt::white);
    // A widget owns its graphics effect and an effect serves one widget, so the two buttons each
    // need their own shadow.
    auto *infoShadow = new QGraphicsDropShadowEffect(info);
    infoShadow->setBlurRadius(6);
    infoShadow->setOffset(0, 1);
    infoShadow->setColor(QColor(0, 0, 0, 200));
    info->setGraphicsEffect(infoShadow);
    connect(info, &CVIconButton::clicked, this, &MapAttributionRow::openSheet);
    row->addWidget(mark);
    row->addWidget(info);
    // The width is the 88 of the mark plus the 48 of the button, with no margins or spacing; a
    // change to either size must be made here too.
    setFixedSize(136, 48);
}

void MapAttributionRow::openSheet()
{
    // The sheet needs a navigator above this widget; without one, or without a source of links,
    // the press is ignored.
    if (!Navigator::of(this) || !m_inputs.links)
        return;
    // The task is dropped on purpose: a QCoro task starts running when called and goes on without
    // its handle.
    showAttributionSheet(this, m_inputs.links(), m_inputs.openUrl);
}

// Returns the left edge for the row, never left of where it already stands. With the row at 10,
// 136 wide, a panel from 0 to 300 over it and a gap of 8, the candidates are 10 and 308. The first
// is covered, so the result is 308 if maxRight is at least 444, and otherwise 10.
double mapAttributionLeft(const QRectF &row, const QList<QRectF> &panels, double gap,
                          double maxRight)
{
    // Where it starts, or `gap` right of a panel: the first of these that
    // fits and meets no panel.
    QList<double> lefts {row.left()};
    for (const QRectF &panel : panels) {
        if (panel.right() + gap > row.left())
            lefts.append(panel.right() + gap);
    }
    // Ascending order makes the first fit the nearest one, and lets the loop stop at the first
    // candidate past maxRight, since the rest lie further right.
    std::sort(lefts.begin(), lefts.end());
    for (const double left : std::as_const(lefts)) {
        const QRectF placed = row.translated(left - row.left(), 0);
        if (placed.right() > maxRight)
            break;
        // The test uses whole rectangles, so a panel entirely above or below the row does not
        // block it, and one that merely touches its edge does not either.
        const bool covered = std::any_of(panels.cbegin(), panels.cend(), [&](const QRectF &panel) {
            return panel.intersects(placed);
        });
        if (!covered)
            return left;
    }
    // No room on the bottom edge: the panels stop short of it, so the mark
    // still shows below them.
    return row.left();
}
