/*
 * Turns an alert's JSON into editable text and id lists and back into the body of a save, and
 * builds the texts that present alerts to the user. start fills the form, check validates the name
 * and the addresses, and body writes the values without validating them, so check has to come
 * first. The free functions keep no state of their own; the choice functions work on pairs of id
 * and label.
 */
#include "app/map_tools/map_geofence_alert_form.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

const QString MapGeofenceAlertForm::kNameMissing = QStringLiteral("Enter an alert name.");
const QString MapGeofenceAlertForm::kEmailsInvalid = QStringLiteral("Enter valid email addresses.");
const QStringList MapGeofenceAlertForm::kKinds {QStringLiteral("clients"),
                                                QStringLiteral("customers"),
                                                QStringLiteral("sites"), QStringLiteral("assets")};

MapGeofenceAlertForm MapGeofenceAlertForm::start(const std::optional<QJsonObject> &alert)
{
    MapGeofenceAlertForm form;
    if (!alert)
        return form;
    form.name = mapText(alert->value(u"name"));
    form.emails = mapStrings(alert->value(u"emails")).join(QStringLiteral(", "));
    const QJsonObject targets = alert->value(u"targets").toObject();
    // `targets` and kKinds run in parallel: targets[2] holds the ids for "sites". A change to the
    // order or number of kinds has to be made in both.
    for (qsizetype kind = 0; kind < kKinds.size(); ++kind) {
        form.targets[kind] = mapStrings(targets.value(kKinds.at(kind)));
        form.targets[kind].removeDuplicates();
    }
    form.zones = mapStrings(alert->value(u"linked_geofence_ids"));
    form.zones.removeDuplicates();
    const QJsonValue id = alert->value(u"id");
    // The JSON value is tested before it is converted, so an absent or null id leaves form.id
    // unset, as for a new alert.
    if (!id.isUndefined() && !id.isNull())
        form.id = mapText(id);
    return form;
}

QStringList MapGeofenceAlertForm::recipientEmails() const
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    QStringList addresses;
    for (const QString &part : emails.split(separators)) {
        const QString address = part.trimmed();
        // Typing "one; two,, one" gives "one" and "two". The comparison is case-sensitive, so
        // "One" and "one" would both stay.
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

MapGeofenceAlertForm::Errors MapGeofenceAlertForm::check() const
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = kNameMissing;
    const QStringList addresses = recipientEmails();
    // An empty list passes, so an alert needs no recipients. One malformed address is enough to
    // mark the whole field.
    if (!std::all_of(addresses.cbegin(), addresses.cend(), mapEmailWellFormed))
        errors.emails = kEmailsInvalid;
    return errors;
}

QJsonObject MapGeofenceAlertForm::body() const
{
    QJsonObject body {{QStringLiteral("name"), name.trimmed()},
                      {QStringLiteral("emails"), QJsonArray::fromStringList(recipientEmails())},
                      {QStringLiteral("linked_geofence_ids"), QJsonArray::fromStringList(zones)}};
    // The key is the kind without its last letter plus "_ids": "clients" becomes "client_ids".
    // This works only while each kind is a plural made with a single "s". The lists are written at
    // the top level, whereas start reads them from the "targets" object.
    for (qsizetype kind = 0; kind < kKinds.size(); ++kind)
        body.insert(kKinds.at(kind).chopped(1) + QStringLiteral("_ids"),
                    QJsonArray::fromStringList(targets.at(kind)));
    return body;
}

bool mapEmailWellFormed(const QString &address)
{
    static const QRegularExpression form(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return form.match(address).hasMatch();
}

QString mapPreviouslySelected(const QString &id)
{
    return QStringLiteral("Previously selected #") + id;
}

// Without the added entries, a chosen id that is no longer offered would have nothing to represent
// it in a picker. An appended entry counts as known from then on, so an id repeated in `chosen` is
// added once.
MapChoices mapChoicesWithSelection(MapChoices options, const QStringList &chosen)
{
    for (const QString &id : chosen) {
        const bool known = std::any_of(options.cbegin(), options.cend(),
                                       [&id](const auto &option) { return option.first == id; });
        if (!known)
            options.append({id, mapPreviouslySelected(id)});
    }
    return options;
}

QStringList mapChosenLabels(const MapChoices &options, const QStringList &chosen)
{
    QStringList labels;
    for (const QString &id : chosen) {
        const auto found = std::find_if(options.cbegin(), options.cend(),
                                        [&id](const auto &option) { return option.first == id; });
        labels.append(found != options.cend() ? found->second : mapPreviouslySelected(id));
    }
    return labels;
}

MapChoices mapRecipientChoices(const QList<QJsonObject> &recipients)
{
    MapChoices choices;
    for (const QJsonObject &recipient : recipients) {
        const QString email = mapText(recipient.value(u"email"));
        QString label = mapText(recipient.value(u"name")) + QStringLiteral(" · ") + email;
        if (!mapText(recipient.value(u"phone")).isEmpty())
            label += QStringLiteral(" · SMS available");
        // The first recipient with an address fixes its place and later ones only renew the label:
        // addresses A, B, A give A, B, with A labelled from the third recipient.
        const auto found
            = std::find_if(choices.begin(), choices.end(),
                           [&email](const auto &option) { return option.first == email; });
        if (found != choices.end())
            found->second = label;
        else
            choices.append({email, label});
    }
    return choices;
}

QString mapAlertZonesText(const QJsonObject &alert)
{
    const QJsonValue count = alert.value(u"zone_count");
    // A missing or null count, or one whose text is empty, is shown as 0.
    const QString text = count.isUndefined() || count.isNull() ? QString() : mapText(count);
    return (text.isEmpty() ? QStringLiteral("0") : text) + QStringLiteral(" geofences");
}

std::optional<QString> mapAlertRecipientsText(const QJsonObject &alert)
{
    const QStringList emails = mapStrings(alert.value(u"emails"));
    if (emails.isEmpty())
        return std::nullopt;
    return QStringLiteral("Recipients: ") + emails.join(QStringLiteral(", "));
}

QString mapAlertDeleteMessage(const QJsonObject &alert)
{
    const qsizetype linked = mapStrings(alert.value(u"linked_geofence_ids")).size();
    const std::optional<double> zones = mapNumber(alert.value(u"zone_count"));
    QString message = QStringLiteral("Delete \u201c") + mapText(alert.value(u"name"))
        + QStringLiteral("\u201d? ");
    if (!zones) {
        message += QStringLiteral("Its owned geofence circles will also be deleted.");
    } else {
        // The owned circles are the total less the linked ones: a zone_count of 5 with 2 linked
        // ids gives 3, and 1 with 2 linked ids gives 0 instead of -1. The upper bound keeps a huge
        // count within the range of the integer conversion.
        const double owned = std::clamp(std::trunc(*zones) - double(linked), 0.0, 1000000.0);
        message += QString::number(qint64(owned))
            + QStringLiteral(" owned geofence circles will also be deleted.");
    }
    return message + QStringLiteral(" Linked standalone circles will be kept.");
}
