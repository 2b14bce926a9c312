#include "app/live_map/tools/map_tool_dialogs.h"

#include "app/live_map/glass/map_glass_sheet.h"
#include "app/live_map/tools/live_map_tools.h"
#include "app/live_map/tools/native_map_tools.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A body that fills itself again whenever the map tools change.
class ToolsBody : public QWidget
{
public:
    ToolsBody(NativeMapTools &tools, std::function<void(QVBoxLayout *)> fill, QWidget *parent)
        : QWidget(parent)
        , m_tools(&tools)
        , m_fill(std::move(fill))
    {
        m_layout = new QVBoxLayout(this);
        connect(&tools, &NativeMapTools::changed, this, &ToolsBody::refill);
        refill();
    }

    void refill()
    {
        // The tools go with their screen; a sheet left open shows no more.
        if (!m_tools)
            return;
        while (QLayoutItem *item = m_layout->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        m_fill(m_layout);
    }

private:
    QPointer<NativeMapTools> m_tools;
    std::function<void(QVBoxLayout *)> m_fill;
    QVBoxLayout *m_layout;
};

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

QLabel *note(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QVariant pointValue(const LatLng &point)
{
    return QVariantList {point.latitude, point.longitude};
}

std::optional<LatLng> valuePoint(const QVariant &value)
{
    const QVariantList pair = value.toList();
    if (pair.size() != 2)
        return std::nullopt;
    return LatLng {pair.at(0).toDouble(), pair.at(1).toDouble()};
}

// Saves the new geofence; the editor closes once the platform confirmed it,
// else shows why and may try again.
QCoro::Task<> saveAndClose(QPointer<NativeMapTools> tools, QPointer<QWidget> frame,
                           QPointer<QLabel> error, QPointer<QPushButton> save, QJsonObject body)
{
    if (!tools)
        co_return;
    const bool saved = co_await tools->saveGeofence(body);
    if (!frame)
        co_return;
    if (saved) {
        Navigator::of(frame)->maybePop(true);
        co_return;
    }
    if (error && tools) {
        error->setText(tools->error().value_or(QStringLiteral("The change was not confirmed.")));
        error->show();
    }
    if (save)
        save->setEnabled(true);
}

QPushButton *closeButton(QWidget *parent)
{
    auto *close = new QPushButton(QStringLiteral("Close"), parent);
    close->setObjectName(QStringLiteral("map-tool-close"));
    QObject::connect(close, &QPushButton::clicked, close,
                     [close] { Navigator::of(close)->maybePop(); });
    return close;
}

// A dialog card of the map tools: its heading, a body that fills itself
// again whenever the tools change, and a close button.
QWidget *toolsDialog(QWidget *parent, const QString &name, const QString &title,
                     NativeMapTools &tools, std::function<void(QVBoxLayout *)> fill)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setMinimumWidth(420);
    auto *outer = new QVBoxLayout(frame);
    outer->addWidget(heading(title));
    outer->addWidget(new ToolsBody(tools, std::move(fill), frame), 1);
    outer->addWidget(closeButton(frame), 0, Qt::AlignRight);
    return frame;
}

// The switch of one map layer ("sites", "deliveries"): through the screen's
// layer switches when it has them, else on the tools alone.
QCheckBox *layerSwitch(QPointer<LiveMapTools> owner, NativeMapTools &data, QWidget *body,
                       const QString &layer, bool NativeMapTools::*shown, const QString &text)
{
    auto *show = new QCheckBox(text);
    show->setObjectName(QStringLiteral("map-%1-visible").arg(layer));
    show->setChecked(data.*shown);
    QObject::connect(show, &QCheckBox::toggled, body, [owner, layer, shown](bool on) {
        if (!owner)
            return;
        if (owner->setLayer)
            owner->setLayer(layer, on);
        else
            owner->mapTools().*shown = on;
        Q_EMIT owner->mapTools().changed();
    });
    return show;
}

} // namespace

QIcon mapToolIcon(const QString &name, const QColor &colour, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, size, size), name, colour, size);
    painter.end();
    return QIcon(pixmap);
}

QString mapSiteSubtitle(const QJsonObject &site)
{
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
    const QJsonValue eta = stop.value(u"eta");
    if (!eta.isUndefined() && !eta.isNull())
        text += QStringLiteral(" · ETA ") + mapText(eta);
    if (stop.value(u"located") == QJsonValue(false))
        text += QStringLiteral(" · No mapped location");
    return text;
}

QCoro::Task<std::optional<LatLng>> showMapSitesSheet(QWidget *context, LiveMapTools &tools)
{
    QPointer<LiveMapTools> owner(&tools);
    NativeMapTools &data = tools.mapTools();
    const CVBuilder content = [owner, &data](QWidget *parent) -> QWidget * {
        return new ToolsBody(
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
                    const std::optional<LatLng> point
                        = mapPoint(site.value(u"lat"), site.value(u"lng"));
                    auto *row = new QPushButton(mapText(site.value(u"site_name")) + u'\n'
                                                + mapSiteSubtitle(site));
                    row->setIcon(mapToolIcon(QStringLiteral("business"), QColor(0xf4, 0xf6, 0xf8)));
                    row->setObjectName(QStringLiteral("map-site-row"));
                    row->setFlat(true);
                    row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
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

QCoro::Task<QList<LatLng>> showMapDeliveriesSheet(QWidget *context, LiveMapTools &tools)
{
    QPointer<LiveMapTools> owner(&tools);
    NativeMapTools &data = tools.mapTools();
    auto expanded = std::make_shared<QSet<int>>();
    const CVBuilder content = [owner, &data, expanded](QWidget *parent) -> QWidget * {
        return new ToolsBody(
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
                date->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
                date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                date->setEnabled(!data.busy());
                QObject::connect(date, &QDateEdit::userDateChanged, body, [owner](QDate day) {
                    if (owner)
                        owner->mapTools().loadDeliveries(day);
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
                if (data.busy()) {
                    auto *progress = new QProgressBar;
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
                    toggle->setIcon(mapToolIcon(QStringLiteral("route"), group.colour));
                    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    toggle->setAutoRaise(true);
                    QObject::connect(toggle, &QToolButton::clicked, body, [expanded, index, body] {
                        if (!expanded->remove(index))
                            expanded->insert(index);
                        static_cast<ToolsBody *>(body)->refill();
                    });
                    auto *fit = new QPushButton(QStringLiteral("Fit delivery route"));
                    fit->setObjectName(QStringLiteral("map-delivery-fit"));
                    fit->setEnabled(!group.line.isEmpty());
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
    for (const QVariant &value : result.toList()) {
        if (const std::optional<LatLng> point = valuePoint(value))
            points.append(*point);
    }
    co_return points;
}

QCoro::Task<MapZonesChoice> showMapZones(QWidget *context, NativeMapTools &tools, bool canManage)
{
    auto choice = std::make_shared<MapZonesChoice>();
    const CVBuilder build = [&tools, canManage, choice](QWidget *parent) -> QWidget * {
        return toolsDialog(
            parent, QStringLiteral("map-zones-dialog"), QStringLiteral("Geofences"), tools,
            [&tools, canManage, choice](QVBoxLayout *layout) {
                QWidget *holder = layout->parentWidget();
                if (canManage) {
                    auto *draw = new QPushButton(QStringLiteral("Draw new geofence"));
                    draw->setObjectName(QStringLiteral("map-zones-draw"));
                    draw->setEnabled(!tools.busy());
                    QObject::connect(draw, &QPushButton::clicked, holder, [holder, choice] {
                        choice->draw = true;
                        Navigator::of(holder)->maybePop(true);
                    });
                    layout->addWidget(draw);
                }
                if (tools.error())
                    layout->addWidget(note(*tools.error(), QStringLiteral("map-tools-error")));
                if (!tools.busy() && tools.geofences().isEmpty())
                    layout->addWidget(note(QStringLiteral("No geofences in this scope yet.")));
                for (const MapGeofence &geofence : tools.geofences()) {
                    auto *row = new QHBoxLayout;
                    row->addWidget(note(geofence.name + QStringLiteral(" · ")
                                        + QString::number(qRound(geofence.radius))
                                        + QStringLiteral(" m")),
                                   1);
                    auto *show = new QPushButton(QStringLiteral("Show"));
                    show->setObjectName(QStringLiteral("map-zone-show"));
                    QObject::connect(show, &QPushButton::clicked, holder,
                                     [holder, choice, geofence] {
                                         choice->show = geofence;
                                         Navigator::of(holder)->maybePop(true);
                                     });
                    row->addWidget(show);
                    layout->addLayout(row);
                }
            });
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    MapZonesChoice result = *choice;
    co_return result;
}

QCoro::Task<> showMapAlertsEditor(QWidget *context, NativeMapTools &tools,
                                  QList<LiveMapAsset> assets)
{
    const qsizetype assetCount = assets.size();
    const CVBuilder build = [&tools, assetCount](QWidget *parent) -> QWidget * {
        return toolsDialog(
            parent, QStringLiteral("map-alerts-dialog"), QStringLiteral("Geofence notifications"),
            tools, [&tools, assetCount](QVBoxLayout *layout) {
                if (tools.error())
                    layout->addWidget(note(*tools.error(), QStringLiteral("map-tools-error")));
                if (!tools.busy() && tools.notifications().isEmpty())
                    layout->addWidget(note(QStringLiteral("No geofence notifications yet.")));
                for (const QJsonObject &alert : tools.notifications()) {
                    const QString zones = mapText(alert.value(u"zone_count"));
                    const qsizetype emails = alert.value(u"emails").toArray().size();
                    auto *row = note(mapText(alert.value(u"name")) + u'\n'
                                         + QStringLiteral("%1 geofences · %2 recipients")
                                               .arg(zones.isEmpty() ? QStringLiteral("0") : zones)
                                               .arg(emails),
                                     QStringLiteral("map-alert-row"));
                    layout->addWidget(row);
                }
                layout->addWidget(note(QStringLiteral("%1 assets on this map.").arg(assetCount)));
            });
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
}

QCoro::Task<> showMapGeofenceEditor(QWidget *context, NativeMapTools &tools, LatLng centre,
                                    std::optional<QString> clientId, double radiusMetres)
{
    QPointer<NativeMapTools> owner(&tools);
    const bool canManage = tools.capable(QStringLiteral("geofence_manage"));
    const CVBuilder build
        = [owner, centre, clientId, radiusMetres, canManage](QWidget *parent) -> QWidget * {
        auto *frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("map-geofence-editor"));
        frame->setMinimumWidth(380);
        auto *layout = new QVBoxLayout(frame);
        layout->addWidget(heading(QStringLiteral("New geofence")));
        if (!canManage)
            layout->addWidget(
                note(QStringLiteral("You have view access. An editor can change this geofence.")));
        layout->addWidget(note(QStringLiteral("Centre %1, %2 · radius %3 m")
                                   .arg(centre.latitude, 0, 'f', 5)
                                   .arg(centre.longitude, 0, 'f', 5)
                                   .arg(qRound(radiusMetres))));
        auto *name = new QLineEdit(frame);
        name->setObjectName(QStringLiteral("map-geofence-name"));
        name->setPlaceholderText(QStringLiteral("Name"));
        name->setMaxLength(100);
        name->setReadOnly(!canManage);
        layout->addWidget(name);
        QLabel *error = note(QString(), QStringLiteral("map-geofence-error"));
        error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
        error->hide();
        layout->addWidget(error);
        auto *actions = new QHBoxLayout;
        actions->addStretch();
        actions->addWidget(closeButton(frame));
        if (canManage) {
            auto *save = new QPushButton(QStringLiteral("Save geofence"), frame);
            save->setObjectName(QStringLiteral("geofence-save"));
            QObject::connect(save, &QPushButton::clicked, frame,
                             [owner, frame, name, error, save, centre, clientId, radiusMetres] {
                                 const QString trimmed = name->text().trimmed();
                                 if (trimmed.isEmpty()) {
                                     error->setText(QStringLiteral("Enter a name."));
                                     error->show();
                                     return;
                                 }
                                 if (!owner)
                                     return;
                                 QJsonObject body {
                                     {QStringLiteral("name"), trimmed},
                                     {QStringLiteral("latitude"), centre.latitude},
                                     {QStringLiteral("longitude"), centre.longitude},
                                     {QStringLiteral("radius"), qRound(radiusMetres)}};
                                 if (clientId)
                                     body.insert(QStringLiteral("client_id"), *clientId);
                                 save->setEnabled(false);
                                 saveAndClose(owner, frame, error, save, body);
                             });
            actions->addWidget(save);
        }
        layout->addLayout(actions);
        return frame;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
}

std::optional<LatLng> mapCoordinatesText(const QString &text)
{
    static const QRegularExpression pair(
        QStringLiteral(R"(^\s*([-+]?\d+(?:\.\d+)?)\s*[,\s]\s*([-+]?\d+(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch match = pair.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return mapPoint(QJsonValue(match.captured(1)), QJsonValue(match.captured(2)));
}

QCoro::Task<std::optional<MapPlace>> showMapPlaceSearch(QWidget *context, QString mapboxToken)
{
    Q_UNUSED(mapboxToken)
    auto chosen = std::make_shared<std::optional<MapPlace>>();
    const CVBuilder build = [chosen](QWidget *parent) -> QWidget * {
        auto *frame = new QWidget(parent);
        frame->setObjectName(QStringLiteral("map-place-search"));
        frame->setMinimumWidth(380);
        auto *layout = new QVBoxLayout(frame);
        layout->addWidget(heading(QStringLiteral("Go to coordinates")));
        auto *field = new QLineEdit(frame);
        field->setObjectName(QStringLiteral("map-place-field"));
        field->setPlaceholderText(QStringLiteral("Latitude, longitude"));
        layout->addWidget(field);
        QLabel *error = note(QString(), QStringLiteral("map-place-error"));
        error->hide();
        layout->addWidget(error);
        auto *actions = new QHBoxLayout;
        actions->addStretch();
        actions->addWidget(closeButton(frame));
        auto *go = new QPushButton(QStringLiteral("Go"), frame);
        go->setObjectName(QStringLiteral("map-place-go"));
        const auto submit = [frame, field, error, chosen] {
            const std::optional<LatLng> point = mapCoordinatesText(field->text());
            if (!point) {
                error->setText(QStringLiteral("Enter a latitude and a longitude, such as "
                                              "-33.8688, 151.2093."));
                error->show();
                return;
            }
            *chosen = MapPlace {field->text().trimmed(), *point};
            Navigator::of(frame)->maybePop(true);
        };
        QObject::connect(go, &QPushButton::clicked, frame, submit);
        QObject::connect(field, &QLineEdit::returnPressed, frame, submit);
        actions->addWidget(go);
        layout->addLayout(actions);
        return frame;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    std::optional<MapPlace> place = *chosen;
    co_return place;
}
