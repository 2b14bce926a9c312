/*
 * Turns maintenance records and upcoming-service entries into the short texts and the state a
 * service view shows, and measures and draws the tinted pill. The text functions only read their
 * arguments and treat a blank field like a missing one, so callers test the result for emptiness.
 * The pill functions share one font and one set of metrics: painting measures first, then lays out
 * icon and text inside that size, so both must change together.
 */
#include "app/maintenance/service/maintenance_service_cells.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/widgets/cv_icon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

QFont pillFont()
{
    // 11.5 logical pixels, to the nearest whole pixel the font takes.
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    return font;
}

// Padding, icon and gap take 8 + 13 + 4 + 8 = 33 pixels of a pill's width before any text.
constexpr double kPillPadding = 8;
constexpr double kPillIcon = 13;
constexpr double kPillGap = 4;
constexpr double kPillHeight = 24;

} // namespace

QString ServiceAssetLabels::tooltip() const
{
    // Joining only the filled parts keeps a missing one from leaving a blank line.
    QStringList parts;
    if (!primary.isEmpty())
        parts.append(primary);
    if (!detail.isEmpty())
        parts.append(detail);
    return parts.join(u'\n');
}

ServiceAssetLabels serviceAssetLabels(const QString &reference, const MaintenanceValue &assetId,
                                      const MaintenanceValue &data,
                                      const MaintenanceBootstrap *bootstrap)
{
    // `bootstrap` may be null; the labels then come from `reference` and `data` alone.
    const QString choice
        = bootstrap ? maintenanceChoiceLabel(assetId, bootstrap->assets, {}) : QString();
    ServiceAssetLabels labels;
    labels.primary = reference.trimmed().isEmpty() ? choice : reference.trimmed();
    QStringList detail;
    // The choice label stands in for a missing name only when it is not already the primary, which
    // would show it twice. Reference "A-7", name "Pump" and serial "123" give "A-7" with the
    // detail "Pump (123)".
    const QString name = trimmedText(data[u"asset_name"]);
    if (!name.isEmpty())
        detail.append(name);
    else if (!choice.isEmpty() && choice != labels.primary)
        detail.append(choice);
    const QString serial = trimmedText(data[u"asset_serial"]);
    if (!serial.isEmpty())
        detail.append(u'(' + serial + u')');
    labels.detail = detail.join(u' ');
    return labels;
}

QString serviceRuleName(const MaintenanceRecord &record)
{
    const QString name = trimmedText(record.data[u"rule_name"]);
    return name.isEmpty() ? record.title : name;
}

QString serviceWorkOrderId(const MaintenanceRecord &record)
{
    return trimmedText(record.data[u"work_order_id"]);
}

QString serviceMailTooltip(const MaintenanceValue &data, bool *failed)
{
    // `failed` must not be null and is written on every path. A delivery error wins even when
    // "sent" is true.
    const QString error = trimmedText(data[u"delivery_error"]);
    *failed = !error.isEmpty();
    if (*failed)
        return QStringLiteral("Email not delivered: ") + error;
    if (!data[u"sent"].isTrue())
        return {};
    const QString at = maintenanceDateTime(data[u"sent_at"], {});
    return at.isEmpty() ? QStringLiteral("Emailed") : QStringLiteral("Emailed ") + at;
}

QString serviceUpcomingGuides(const MaintenanceValue &entry)
{
    QStringList labels;
    const MaintenanceValue &guides = entry[u"guides"];
    if (!guides.isList())
        return {};
    for (const MaintenanceValue &guide : guides.items()) {
        const QString label = trimmedText(guide[u"label"]);
        // Guides without a label are skipped so that no empty item lands between the commas.
        if (!label.isEmpty())
            labels.append(label);
    }
    return labels.join(QStringLiteral(", "));
}

QString serviceInitials(const QString &name)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(space, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
        initials.append(words.at(i).left(1).toUpper());
    return initials;
}

// The order of the checks decides: cleared beats an assignee, and an assignee beats a missing work
// order. `canEdit` matters only for an unassigned notification that has a work order.
ServiceState serviceState(const MaintenanceRecord &record)
{
    const MaintenanceValue &data = record.data;
    if (data[u"cleared"].isTrue()) {
        QStringList below;
        const QString kind = maintenanceServiceKind(data);
        const MaintenanceValue &reading = data[u"cleared_reading"];
        // The reading is left out when its text does not parse as a number, is zero or negative,
        // or when the kind is "time".
        bool number = false;
        const double value = maintenanceText(reading).toDouble(&number);
        if (kind != u"time" && number && value > 0)
            below.append(QStringLiteral("At ") + maintenanceReading(reading, kind));
        const QString at = maintenanceDate(data[u"cleared_at"], {});
        if (!at.isEmpty())
            below.append(at);
        return {ServiceState::completed, below.join(QStringLiteral(" \u00B7 "))};
    }
    const QString assignee = trimmedText(data[u"assigned_to_name"]);
    if (!assignee.isEmpty())
        return {ServiceState::assigned, assignee};
    if (serviceWorkOrderId(record).isEmpty())
        return {ServiceState::outstanding, {}};
    if (!record.canEdit)
        return {ServiceState::notAssigned, {}};
    return {ServiceState::assign, {}};
}

QSizeF measureServicePill(const QString &text, double width)
{
    const QFontMetricsF metrics(pillFont());
    // With width 100, `inner` is 67: a 40-pixel text gives a 73-pixel pill, a 90-pixel text the
    // full 100. Below 33 `inner` turns negative, and the clamp to zero keeps the size at 33.
    const double inner = width - 2 * kPillPadding - kPillIcon - kPillGap;
    const double textWidth = std::min(inner, metrics.horizontalAdvance(text));
    return {std::max(0.0, textWidth) + 2 * kPillPadding + kPillIcon + kPillGap, kPillHeight};
}

QSizeF paintServicePill(QPainter &painter, QPointF topLeft, const QString &text,
                        const QColor &colour, const QString &icon, double width)
{
    const QSizeF size = measureServicePill(text, width);
    const QRectF box(topLeft, size);
    // Saved and restored so that the hint, font, pen and brush set here don't reach the caller's
    // next drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The alpha goes on a copy, since icon and text need the full colour.
    QColor tint = colour;
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(box, 6, 6);
    const QRectF iconBox(box.left() + kPillPadding, box.center().y() - kPillIcon / 2, kPillIcon,
                         kPillIcon);
    paintCVIcon(painter, iconBox, icon, colour, kPillIcon);
    const QFont font = pillFont();
    painter.setFont(font);
    painter.setPen(colour);
    // What remains equals the text width measured above, so only text cut down to `inner` there
    // gets an ellipsis.
    const QRectF textBox(iconBox.right() + kPillGap, box.top(),
                         box.right() - kPillPadding - iconBox.right() - kPillGap, box.height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, textBox.width()));
    painter.restore();
    return size;
}
