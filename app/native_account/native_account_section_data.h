#pragma once

#include "app/native_account/native_account_section.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class HtmlDocument;

// One option of a select field of a section's edit form.
struct NativeAccountChoice
{
    // The option's "value" exactly (it may be empty).
    QString value;
    QString label;

    friend bool operator==(const NativeAccountChoice &, const NativeAccountChoice &) = default;
};

// One row of a section.
struct NativeAccountSectionRecord
{
    // "Pre-start" or "Driver ID" for history rows; empty elsewhere.
    QString kind;
    // Never empty in the three editable sections.
    QString title;
    QString subtitle;
    // Each non-empty.
    QStringList details;
    // The row's edit values by form field name; empty when the row can be
    // neither edited nor removed.
    QMap<QString, QString> arguments;
    // Absolute, http or https, without user information.
    std::optional<QUrl> document;
    bool expired = false;

    friend bool operator==(const NativeAccountSectionRecord &, const NativeAccountSectionRecord &)
        = default;
};

// What one section page holds. Set once by the reader.
struct NativeAccountSectionData
{
    QList<NativeAccountSectionRecord> records;
    // The page carries the section's edit form: rows may be added, edited
    // and removed.
    bool canEdit = false;
    // History only: the pre-start table is there to download.
    bool canDownloadPrestarts = false;
    QStringList messages;
    // The edit form's select options by field name.
    QMap<QString, QList<NativeAccountChoice>> choices;
    // Where the platform reads permission end times; empty when not given.
    QString timeZone;
};

// One result of the permission-scope search.
struct NativeAccountScopeChoice
{
    QString level;
    QString objectId;
    QString scopeLabel;
    QString detail;

    friend bool operator==(const NativeAccountScopeChoice &, const NativeAccountScopeChoice &)
        = default;
};

// Reads a section page of the account with website user id `websiteUserId`
// whose links resolve against `origin`. Throws NativeAccountException: for a
// section that is not read from a page of its own, a page without the
// section, or a section of another user (sessionExpired).
NativeAccountSectionData parseNativeAccountSection(const HtmlDocument &page,
                                                   NativeAccountSection section, const QUrl &origin,
                                                   qint64 websiteUserId);
// The same from the page's text, parsed here: for callers off the UI thread.
// A page beyond the parser's limits is a page without the section.
NativeAccountSectionData parseNativeAccountSection(const QString &body,
                                                   NativeAccountSection section, const QUrl &origin,
                                                   qint64 websiteUserId);

// The scope search's options that carry the four values of a pick.
QList<NativeAccountScopeChoice> parseNativeAccountScopeChoices(const QString &body);
