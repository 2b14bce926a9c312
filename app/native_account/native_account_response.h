#pragma once

#include "toolkit/html/html_document.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// Query keys or form fields of an own-account request, by name.
using NativeAccountFields = QMap<QString, QString>;

// One account page as the platform answered it.
struct NativeAccountResponse
{
    // The final status: 2xx, or the redirect that confirmed a deletion
    // (its target "/account-deleted/" is `uri`, never fetched: the session
    // it would carry is gone).
    int statusCode = 0;
    // The request that produced it: after followed redirects, the last one.
    QUrl uri;
    QString body;
    // Lower-case header names; repeated headers joined by ", ".
    QMap<QByteArray, QByteArray> headers;
    // The body as parsed (off the UI thread), for readers that would parse it
    // again; none when the page is beyond the parser's limits.
    std::optional<HtmlDocument> document;

    // The header's value, empty when absent; `name` in lower case.
    QByteArray header(const QByteArray &name) const { return headers.value(name); }
};

// A downloaded account document or medium.
struct NativeAccountDownload
{
    QByteArray bytes;
    // 1 to 255 characters, no path, no control characters, never "." or
    // "..", never starting with ".".
    QString fileName;
    // The media type without parameters.
    QString contentType;
    // The URL that finally answered.
    QUrl uri;
};

// A file to upload with a qualification. Whatever `field` says, it travels
// as "qualification_file".
struct NativeAccountFile
{
    QString field = QStringLiteral("qualification_file");
    QString fileName;
    QByteArray bytes;
};
