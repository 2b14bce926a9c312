/*
 * Builds two glass sheets over the live map, one listing customer sites and one a day's delivery
 * routes, and turns the row the user clicks into map points for the caller. A sheet's content
 * comes from a fill function that lays out rows from the current state of NativeMapTools. A click
 * pops the sheet with points packed as nested QVariant lists, and the awaiting coroutine unpacks
 * them. Layer switches and the date field act on LiveMapTools while the sheet stays open. The text
 * helpers turn site and stop JSON into row captions.
 */
#include "app/live_map/tools/map_tool_dialogs.h"

#include "app/live_map/tools/live_map_tools.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// On the map's dark glass the heading is light; on a dialog card, the
// card's own ink.
QLabel *heading(const QString &text, bool glass = false)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(glass
                             ? QStringLiteral("font-size: 18px; font-weight: 600; color: #f4f6f8;")
                             : QStringLiteral("font-size: 18px; font-weight: 600;"));
    return label;
}

// The object name is set when given, so that error and empty notes can be found by name while
// plain ones stay unnamed.
QLabel *note(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// Packs a point as [latitude, longitude], the order valuePoint reads back. The return type
// matters: appending a QVariantList to another list would splice in its two numbers, whereas a
// QVariant holding the list stays one nested element.
QVariant pointValue(const LatLng &point)
{
    return QVariantList {point.latitude, point.longitude};
}

// Reverses pointValue. A value that holds no list converts to an empty one, so it fails the size
// test and gives no point. The elements themselves are not checked, so the pair must come from
// pointValue.
std::optional<LatLng> valuePoint(const QVariant &value)
{
    const QVariantList pair = value.toList();
    if (pair.size() != 2)
        return std::nullopt;
    return LatLng {pair.at(0).toDouble(), pair.at(1).toDouble()};
}

// The switch of one map layer ("sites", "deliveries"): through the screen's
// layer switches when it has them, else on the tools alone.
QCheckBox *layerSwitch(QPointer<LiveMapTools> owner, NativeMapTools &data, QWidget *body,
                       const QString &layer, bool NativeMapTools::*shown, const QString &text)
{
    auto *show = new QCheckBox(text);
    // The layer key becomes part of the object name: "sites" gives "map-sites-visible".
    show->setObjectName(QStringLiteral("map-%1-visible").arg(layer));
    // The state is set before the signal is connected; the other way round, showing a layer that
    // is already on would run the handler as if the user had switched it.
    show->setChecked(data.*shown);
    // The body is the connection's context, so the handler goes when the body does. The tools are
    // held through a QPointer and tested at each toggle, since they may be gone by then.
    QObject::connect(show, &QCheckBox::toggled, body, [owner, layer, shown](bool on) {
        if (!owner)
            return;
        if (owner->setLayer)
            owner->setLayer(layer, on);
        else
            owner->mapTools().*shown = on;
        // Emitted after both branches, so listeners of the tools' data hear of the switch
        // whichever way it was written.
        Q_EMIT owner->mapTools().changed();
    });
    return show;
}

} // namespace

QString mapSiteSubtitle(const QJsonObject &site)
{
    // A missing or null count reads as zero, so the caption then ends in "0 on hire" instead of a
    // gap.
    const QJsonValue onHire = site.value(u"on_hire");
    return mapText(site.value(u"customer")) + QStringLiteral(" · ")
        + (onHire.isUndefined() || onHire.isNull() ? QStringLiteral("0") : mapText(onHire))
        + QStringLiteral(" on hire");
}

QString mapDeliveryStopTitle(const QJsonObject &stop)
{
    return mapText(stop.value(u"seq")) + QStringLiteral(". ") + mapText(stop.value(u"label"));
}

QString mapDeliveryStopSubtitle(const QJsonObject &stop)
{
    QString text
        = mapText(stop.value(u"type")) + QStringLiteral(" · ") + mapText(stop.value(u"status"));
    // The ETA part is added only when there is a value, so a stop without one shows type and
    // status with no dangling label.
    const QJsonValue eta = stop.value(u"eta");
    if (!eta.isUndefined() && !eta.isNull())
        text += QStringLiteral(" · ETA ") + mapText(eta);
    // Only an explicit false adds the remark. A stop lacking the field yields an undefined value,
    // which does not equal false, and gets no remark.
    if (stop.value(u"located") == QJsonValue(false))
        text += QStringLiteral(" · No mapped location");
    return text;
}

// Suspends until the sheet closes, then returns the chosen site's point, or none when the result
// is not a coordinate pair.
QCoro::Task<std::optional<LatLng>> showMapSitesSheet(QWidget *context, LiveMapTools &tools)
{
    QPointer<LiveMapTools> owner(&tools);
    NativeMapTools &data = tools.mapTools();
    const CVBuilder content = [owner, &data](QWidget *parent) -> QWidget * {
        return new MapToolsDialogBody(
            data,
            [owner, &data](QVBoxLayout *layout) {
                QWidget *body = layout->parentWidget();
                body->setObjectName(QStringLiteral("map-customer-sites-sheet"));
                layout->addWidget(heading(QStringLiteral("Customers & sites"), true));
                layout->addWidget(layerSwitch(owner, data, body, QStringLiteral("sites"),
                                              &NativeMapTools::showSites,
                                              QStringLiteral("Show customer sites")));
                if (data.error())
                    layout->addWidget(note(*data.error(), QStringLiteral("map-tools-error")));
                if (data.sites().isEmpty())
                    layout->addWidget(
                        note(QStringLiteral("No located customer sites in your scope."),
                             QStringLiteral("map-sites-empty")));
                for (const QJsonObject &site : data.sites()) {
                    // The coordinates may be unusable, so the point stays optional. Such a site is
                    // still listed, but clicking its row leaves the sheet open.
                    const std::optional<LatLng> point
                        = mapPoint(site.value(u"lat"), site.value(u"lng"));
                    auto *row = new QPushButton(mapText(site.value(u"site_name")) + u'\n'
                                                + mapSiteSubtitle(site));
                    row->setIcon(cvIcon(QStringLiteral("business"), QColor(0xf4, 0xf6, 0xf8)));
                    row->setObjectName(QStringLiteral("map-site-row"));
                    row->setFlat(true);
                    row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
                    // The handler copies the point, so it does not depend on the site object still
                    // existing at the click. Popping through the row's own navigator ends the
                    // sheet with the pair as its result.
                    QObject::connect(row, &QPushButton::clicked, row, [row, point] {
                        if (point)
                            Navigator::of(row)->maybePop(pointValue(*point));
                    });
                    layout->addWidget(row);
                }
                layout->addStretch();
            },
            parent);
    };
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, content, CVBuilder(), 0.85);
    const QVariant result = co_await std::move(sheet);
    co_return valuePoint(result);
}

// Returns the points to show: a whole route's line, one stop's position, or an empty list when
// nothing was chosen. Both kinds of choice travel as a list of pairs, so one loop at the end reads
// them.
QCoro::Task<QList<LatLng>> showMapDeliveriesSheet(QWidget *context, LiveMapTools &tools)
{
    QPointer<LiveMapTools> owner(&tools);
    NativeMapTools &data = tools.mapTools();
    // Positions in the delivery list of the routes whose stops are unfolded. The set is shared by
    // the fill function and the click handlers, so it outlives the widgets and a refill still
    // knows what was open. It starts empty, with the routes folded.
    auto expanded = std::make_shared<QSet<int>>();
    const CVBuilder content = [owner, &data, expanded](QWidget *parent) -> QWidget * {
        return new MapToolsDialogBody(
            data,
            [owner, &data, expanded](QVBoxLayout *layout) {
                QWidget *body = layout->parentWidget();
                body->setObjectName(QStringLiteral("map-deliveries-sheet"));
                auto *head = new QHBoxLayout;
                head->addWidget(heading(QStringLiteral("Delivery routes"), true), 1);
                auto *date = new QDateEdit(data.deliveryDate());
                date->setObjectName(QStringLiteral("map-deliveries-date"));
                date->setToolTip(QStringLiteral("Choose delivery date"));
                date->setCalendarPopup(true);
                // Set before the handler is connected: narrowing the range can move the date, and
                // that change must not start a load.
                date->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
                date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                date->setEnabled(!data.busy());
                QObject::connect(date, &QDateEdit::userDateChanged, body, [owner](QDate day) {
                    // The returned task is dropped. A QCoro coroutine starts at once and runs on
                    // without its task, so the handler does not wait for the day to load.
                    if (owner)
                        owner->loadDeliveryDay(day);
                });
                head->addWidget(date);
                layout->addLayout(head);
                layout->addWidget(layerSwitch(owner, data, body, QStringLiteral("deliveries"),
                                              &NativeMapTools::showDeliveries,
                                              QStringLiteral("Show delivery routes")));
                layout->addWidget(note(QStringLiteral("Dashed lines show the planned stop order. "
                                                      "They are not road directions.")));
                if (data.error())
                    layout->addWidget(note(*data.error(), QStringLiteral("map-tools-error")));
                // While a load runs, a bar stands in place of the empty note, so the sheet does
                // not claim that a day has no routes before its answer is in.
                if (data.busy()) {
                    auto *progress = new QProgressBar;
                    // A range of 0 to 0 makes Qt show a moving bar with no percentage.
                    progress->setRange(0, 0);
                    progress->setMaximumHeight(3);
                    progress->setTextVisible(false);
                    layout->addWidget(progress);
                } else if (data.deliveries().isEmpty()) {
                    layout->addWidget(
                        note(QStringLiteral("No scheduled delivery routes for this day."),
                             QStringLiteral("map-deliveries-empty")));
                }
                for (int index = 0; index < data.deliveries().size(); ++index) {
                    const MapDeliveryGroup &group = data.deliveries().at(index);
                    auto *row = new QHBoxLayout;
                    auto *toggle = new QToolButton;
                    toggle->setObjectName(QStringLiteral("map-delivery-route"));
                    toggle->setText(
                        (expanded->contains(index) ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                        + group.label);
                    toggle->setIcon(cvIcon(QStringLiteral("route"), group.colour));
                    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    toggle->setAutoRaise(true);
                    QObject::connect(toggle, &QToolButton::clicked, body, [expanded, index, body] {
                        // remove() tells whether the position was in the set, which makes this a
                        // toggle: with {2} open, clicking route 2 leaves {}, while clicking route
                        // 0 gives {0, 2}.
                        if (!expanded->remove(index))
                            expanded->insert(index);
                        // The arrow and the stop rows are decided while filling, so the changed
                        // set shows after a refill. The cast holds because the layout's parent
                        // widget is the MapToolsDialogBody itself; putting the layout on an inner
                        // widget would break it.
                        static_cast<MapToolsDialogBody *>(body)->refill();
                    });
                    auto *fit = new QPushButton(QStringLiteral("Fit delivery route"));
                    fit->setObjectName(QStringLiteral("map-delivery-fit"));
                    // A route without a line has nothing to fit, so the button cannot close the
                    // sheet with an empty list.
                    fit->setEnabled(!group.line.isEmpty());
                    // The handler keeps its own copy of the line, as the group reference serves
                    // only during the fill.
                    const QList<LatLng> line = group.line;
                    QObject::connect(fit, &QPushButton::clicked, fit, [fit, line] {
                        QVariantList points;
                        for (const LatLng &point : line)
                            points.append(pointValue(point));
                        Navigator::of(fit)->maybePop(points);
                    });
                    row->addWidget(toggle, 1);
                    row->addWidget(fit);
                    layout->addLayout(row);
                    if (!expanded->contains(index))
                        continue;
                    for (const QJsonObject &stop : group.stops) {
                        const std::optional<LatLng> point
                            = mapPoint(stop.value(u"lat"), stop.value(u"lng"));
                        auto *stopRow = new QPushButton(mapDeliveryStopTitle(stop) + u'\n'
                                                        + mapDeliveryStopSubtitle(stop));
                        stopRow->setObjectName(QStringLiteral("map-delivery-stop"));
                        stopRow->setFlat(true);
                        stopRow->setEnabled(point.has_value());
                        stopRow->setStyleSheet(
                            QStringLiteral("text-align: left; padding: 4px 4px 4px 28px;"));
                        QObject::connect(stopRow, &QPushButton::clicked, stopRow, [stopRow, point] {
                            // The pair is wrapped in an outer list to match the route result, as
                            // in [[52.1, -1.3]]. A bare [52.1, -1.3] would be read as two separate
                            // values, neither of them a pair, and give no points.
                            if (point)
                                Navigator::of(stopRow)->maybePop(QVariantList {pointValue(*point)});
                        });
                        layout->addWidget(stopRow);
                    }
                }
                layout->addStretch();
            },
            parent);
    };
    QCoro::Task<QVariant> sheet = showMapGlassSheet(context, content, CVBuilder(), 0.85);
    const QVariant result = co_await std::move(sheet);
    QList<LatLng> points;
    // A result that is not a list iterates zero times, so closing without a choice yields an empty
    // list. Entries that are not pairs are skipped and the rest keep their order.
    for (const QVariant &value : result.toList()) {
        if (const std::optional<LatLng> point = valuePoint(value))
            points.append(*point);
    }
    co_return points;
}
