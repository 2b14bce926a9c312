#pragma once

#include "tests/support/qt_printers.h"
#include "toolkit/foundation/app_exception.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <initializer_list>

// Checks shared by the tests of the native tab requests each feature declares.

inline QJsonObject parseObject(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.object();
}

inline QString encode(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// The message a reader throws for `json`, or "ok".
template<class Request> QString readError(const QString &json)
{
    try {
        Request::fromJson(parseObject(json));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("ok");
}

struct ErrorCase
{
    QString json;
    QString message;
};

template<class Request> void expectErrors(std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase &c : cases)
        EXPECT_EQ(readError<Request>(c.json), c.message) << c.json.toStdString();
}

// Reading back what was written gives the same encoding.
template<class Request> void expectRoundTrip(const QString &json)
{
    const QJsonObject original = parseObject(json);
    const Request request = Request::fromJson(original);
    EXPECT_EQ(encode(request.toJson()), encode(original)) << json.toStdString();
    EXPECT_EQ(encode(Request::fromJson(request.toJson()).toJson()), encode(original));
}

inline QString repeated(qsizetype count)
{
    return QString(count, QLatin1Char('x'));
}
