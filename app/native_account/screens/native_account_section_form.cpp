/*
 * Works out from the section and the entered values which fields to show, what is wrong with them
 * and what to post. Everything entered sits in one map keyed by field name, and fields() reads it
 * again on each call, so setting one value can change which fields validate() checks next.
 * validate() covers the fields shown, while submission() makes the checks that are not tied to a
 * required field being filled in and throws on the first that fails. submission() does not call
 * validate(), so a caller that needs both runs both.
 */
#include "app/native_account/screens/native_account_section_form.h"

#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_section_paths.h"
#include "app/native_account/native_driver_id_data.h"

#include <QDateTime>

namespace {

using Field = NativeAccountSectionField;

// The braces fill NativeAccountSectionField in its declared member order, so reordering that
// struct breaks this helper and text().
Field select(QString name, QString label, bool required = true)
{
    return {Field::Kind::select, std::move(name), std::move(label), required};
}

Field text(QString name, QString label, bool required = true, int lines = 1)
{
    return {Field::Kind::text, std::move(name), std::move(label), required, lines};
}

// What the editor's title names: "permission", "driver ID".
QString recordNoun(NativeAccountSection section)
{
    // mid(4) drops the length of "Add ", so "Add permission" becomes "permission"; an add label
    // has to start with that prefix. A section without a label gives an empty noun.
    return nativeAccountAddLabel(section).value_or(QString()).mid(4);
}

} // namespace

QDateTime nativeAccountDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
    if (moment.isValid())
        return moment;
    // A bare date such as "2025-03-09" means the first moment of that day in local time, which is
    // 00:00 unless a clock change skips it.
    const QDate date = QDate::fromString(trimmed, Qt::ISODate);
    return date.isValid() ? date.startOfDay() : QDateTime();
}

// m_values is filled from m_record, not from `record`, which has been moved from by then. This
// relies on m_record being declared before m_values in the class.
NativeAccountSectionForm::NativeAccountSectionForm(NativeAccountSection section,
                                                   NativeAccountSectionData data,
                                                   std::optional<NativeAccountSectionRecord> record,
                                                   qint64 ownId)
    : m_section(section)
    , m_data(std::move(data))
    , m_record(std::move(record))
    , m_ownId(ownId)
    , m_values(m_record ? m_record->arguments : QMap<QString, QString>())
{ }

QString NativeAccountSectionForm::title() const
{
    return (m_record ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + recordNoun(m_section);
}

QList<NativeAccountSectionField> NativeAccountSectionForm::fields() const
{
    switch (m_section) {
    case NativeAccountSection::permissions: {
        QList<Field> fields {
            select(QStringLiteral("role"), QStringLiteral("Role")),
            select(QStringLiteral("lasts"), QStringLiteral("Access lasts"), false)};
        // Being listed here is also what makes "until" required, since validate() walks this list.
        // Text typed into it stays in m_values when the field disappears.
        if (value(QStringLiteral("lasts")) == u"until")
            fields << text(QStringLiteral("until"),
                           m_data.timeZone.isEmpty()
                               ? QStringLiteral("Until")
                               : QStringLiteral("Until (") + m_data.timeZone + u')');
        return fields;
    }
    case NativeAccountSection::qualifications:
        return {select(QStringLiteral("qualification_id"), QStringLiteral("Qualification")),
                text(QStringLiteral("expiry_date"),
                     QStringLiteral("Expiry date (blank = 12 months)"), false),
                text(QStringLiteral("notes"), QStringLiteral("Notes"), false, 3)};
    case NativeAccountSection::driverIds:
        return {select(QStringLiteral("data_type"), QStringLiteral("ID type")),
                text(QStringLiteral("stored_code"), QStringLiteral("Code"))};
    default:
        return {};
    }
}

QList<NativeAccountChoice> NativeAccountSectionForm::choices(const QString &name) const
{
    return m_data.choices.value(name);
}

void NativeAccountSectionForm::setScope(const NativeAccountScopeChoice &scope)
{
    setValue(QStringLiteral("level"), scope.level);
    setValue(QStringLiteral("object_id"), scope.objectId);
    setValue(QStringLiteral("scope_label"), scope.scopeLabel);
}

QString NativeAccountSectionForm::fieldError(const NativeAccountSectionField &field) const
{
    // An optional field passes whatever it holds, including a select value that is not among the
    // choices.
    if (!field.required)
        return {};
    if (field.kind == Field::Kind::select) {
        // A value alone is not enough: an edited row whose role is no longer among the choices
        // gets "Choose role." just like an empty one.
        const QString current = value(field.name);
        bool offered = false;
        for (const NativeAccountChoice &choice : choices(field.name))
            offered = offered || choice.value == current;
        if (!current.isEmpty() && offered)
            return {};
        return QStringLiteral("Choose ") + field.label.toLower() + u'.';
    }
    if (!value(field.name).trimmed().isEmpty())
        return {};
    return QStringLiteral("Enter ") + field.label.toLower() + u'.';
}

QMap<QString, QString> NativeAccountSectionForm::validate() const
{
    QMap<QString, QString> errors;
    for (const Field &field : fields()) {
        const QString error = fieldError(field);
        if (!error.isEmpty())
            errors.insert(field.name, error);
    }
    return errors;
}

NativeAccountFields NativeAccountSectionForm::submission() const
{
    const bool permissions = m_section == NativeAccountSection::permissions;
    // The scope is not one of fields(), so validate() cannot report it and its absence has to be
    // caught here.
    if (permissions && value(QStringLiteral("object_id")).isEmpty())
        throw NativeAccountException(QStringLiteral("Choose the scope for this permission."));
    // Starts from all values, so arguments of an edited row that have no field, such as its row
    // id, are posted back too.
    NativeAccountFields fields = m_values;
    fields.insert(QStringLiteral("user_id"), QString::number(m_ownId));
    fields.remove(QStringLiteral("scope_label"));
    if (permissions)
        fields.insert(QStringLiteral("hide_account"), QStringLiteral("1"));
    if (m_section == NativeAccountSection::driverIds) {
        const QMap<QString, QString> raw = nativeDriverIdData(value(QStringLiteral("data_type")),
                                                              value(QStringLiteral("stored_code")));
        fields.insert(QStringLiteral("data"), raw.value(QStringLiteral("data")));
        fields.insert(QStringLiteral("data_2"), raw.value(QStringLiteral("data_2")));
    }
    // validate() only asks for non-blank text, so "tomorrow" passes there and is refused here.
    if (permissions && value(QStringLiteral("lasts")) == u"until"
        && !nativeAccountDateTime(value(QStringLiteral("until"))).isValid())
        throw NativeAccountException(QStringLiteral("Choose a valid expiry date and time."));
    return fields;
}
