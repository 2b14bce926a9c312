#pragma once

#include "app/native_account/native_account_response.h"
#include "app/native_account/native_account_section_data.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One field of a section's editor.
struct NativeAccountSectionField
{
    enum class Kind { select, text };

    Kind kind = Kind::text;
    QString name;
    QString label;
    bool required = true;
    // Text fields: how many lines the field shows.
    int lines = 1;
};

// What the section editor holds and sends, without widgets: its values start
// from the edited row's arguments (empty for a new row) and only fields the
// user set are added to them.
class NativeAccountSectionForm
{
public:
    // `section` is permissions, qualifications or driver IDs.
    NativeAccountSectionForm(NativeAccountSection section, NativeAccountSectionData data,
                             std::optional<NativeAccountSectionRecord> record, qint64 ownId);

    NativeAccountSection section() const { return m_section; }
    const NativeAccountSectionData &data() const { return m_data; }
    const std::optional<NativeAccountSectionRecord> &record() const { return m_record; }
    // "Add permission", "Edit qualification" and the like.
    QString title() const;

    // The fields shown now, in order ("until" only while access lasts
    // until a time).
    QList<NativeAccountSectionField> fields() const;
    // A select's options.
    QList<NativeAccountChoice> choices(const QString &name) const;

    QString value(const QString &name) const { return m_values.value(name); }
    void setValue(const QString &name, const QString &value) { m_values.insert(name, value); }
    const QMap<QString, QString> &values() const { return m_values; }
    // A permission's scope, as the scope search picked it.
    void setScope(const NativeAccountScopeChoice &scope);

    // The field's complaint ("Choose role.", "Enter code."); empty when it
    // is fine.
    QString fieldError(const NativeAccountSectionField &field) const;
    // fieldError() of every field shown, by name, for those that complain.
    QMap<QString, QString> validate() const;

    // The fields to post: the values with the own id (and for permissions
    // "hide_account"), without the scope's label, with a driver ID's raw
    // values derived. Throws NativeAccountException with the sentence for
    // a permission without a scope, a driver-ID code its type cannot take
    // or an end time that is no date.
    NativeAccountFields submission() const;

private:
    NativeAccountSection m_section;
    NativeAccountSectionData m_data;
    std::optional<NativeAccountSectionRecord> m_record;
    qint64 m_ownId;
    QMap<QString, QString> m_values;
};

// A field's text read as an ISO 8601 date or date and time; invalid when it
// is neither.
QDateTime nativeAccountDateTime(const QString &text);
