/*
 * Each check takes what was entered in a record editor field and returns a message or nullopt,
 * keeping no state between calls. Text limits are looked up by section, action and key and then
 * passed to the text check by the caller, while the number check looks up its own ceiling by key.
 */
#include "app/maintenance/records/maintenance_field_checks.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

const QString kUsableQuestion = QStringLiteral("Is the asset in a usable condition?");

QString limitText(double limit)
{
    // The cast keeps large limits in plain digits: QString::number on the double itself would
    // print 2000000 as 2e+06.
    return QString::number(qint64(limit));
}

} // namespace

int maintenanceTextLimit(MaintenanceSection section, const QString &action, const QString &key)
{
    if (key == u"title") {
        if (section == MaintenanceSection::parts)
            return 255;
        return section == MaintenanceSection::rules ? 100 : 300;
    }
    if (key == u"sku")
        return 64;
    if (key == u"category")
        return 120;
    if (key == u"unit_label")
        return 24;
    if (key == u"reason")
        return 255;
    // Only a labour line's description is this short; with another action the same key falls
    // through to 4000.
    if (key == u"description" && action == u"add_labour")
        return 255;
    return 4000;
}

double maintenanceNumberLimit(const QString &key)
{
    if (key == u"engine_hours")
        return 200000;
    if (key == u"odometer")
        return 2000000;
    if (key == u"hours")
        return 99999;
    if (key == u"rate")
        return 99999999;
    return 9999999999.0;
}

std::optional<QString> maintenanceTextError(const QString &text, const QString &label, int limit,
                                            bool required)
{
    if (required && text.trimmed().isEmpty())
        return QStringLiteral("Enter ") + label.toLower() + u'.';
    // The length is taken untrimmed, so spaces at the ends count towards the limit although they
    // do not satisfy a required field.
    if (text.size() > limit)
        return QStringLiteral("Use ") + QString::number(limit)
            + QStringLiteral(" characters or fewer.");
    return std::nullopt;
}

std::optional<QString> maintenanceNumberError(const QString &text, const QString &label,
                                              const QString &key, MaintenanceNumberRule rule)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (rule.required || rule.positive)
            return QStringLiteral("Enter ") + label.toLower() + u'.';
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || (rule.positive && value == 0))
        return rule.positive ? QStringLiteral("Enter a positive number.")
                             : QStringLiteral("Enter a non-negative number.");
    const double limit = maintenanceNumberLimit(key);
    if (value > limit)
        return QStringLiteral("Use a value no greater than ") + limitText(limit) + u'.';
    const bool meter = key == u"engine_hours" || key == u"odometer";
    // Whole hundredths are tested with a small tolerance, as 12.34 has no exact binary form.
    // 12.345 gives 1234.5, which is 0.5 away from its rounded value and is refused. Meter readings
    // skip this test.
    if (!meter && std::abs(value * 100 - std::round(value * 100)) > 0.000001)
        return QStringLiteral("Use no more than two decimal places.");
    return std::nullopt;
}

std::optional<QString> maintenanceDateError(const QString &text, bool required)
{
    if (!required && text.isEmpty())
        return std::nullopt;
    if (QDate::fromString(text, Qt::ISODate).isValid())
        return std::nullopt;
    return QStringLiteral("Choose a date.");
}

std::optional<QString> maintenanceChoiceError(const QString &value, const QString &label,
                                              bool required)
{
    if (required && value.isEmpty())
        return QStringLiteral("Choose ") + label.toLower() + u'.';
    return std::nullopt;
}

std::optional<QString> maintenanceGuideQuestionError(const QStringList &titles, qsizetype index)
{
    // The index must lie within the list, as at() requires.
    const QString title = titles.at(index).trimmed();
    if (title.isEmpty())
        return QStringLiteral("Enter a question.");
    if (title.size() > 300)
        return QStringLiteral("Use 300 characters or fewer.");
    if (title == kUsableQuestion)
        return QStringLiteral("The final usable assessment is added automatically.");
    // The count includes the question itself, so a unique title gives 1, and both of two equal
    // titles get the message.
    const auto same = std::count_if(titles.begin(), titles.end(),
                                    [&](const QString &other) { return other.trimmed() == title; });
    if (same > 1)
        return QStringLiteral("Use a distinct title for each question.");
    return std::nullopt;
}
