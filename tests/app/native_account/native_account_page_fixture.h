#pragma once

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

// The account page the readers and the client are tested on: every hook of
// "/profile/" once, for the user kNativeAccountFixtureUserId, editable, with
// Google linked (disconnectable), Microsoft connectable, a device offering
// "disable" and "remove" (id 42) and a read-only one (id 1009), and a
// deletion step that asks to acknowledge pending work.
inline constexpr qint64 kNativeAccountFixtureUserId = 7;
inline const QString kNativeAccountFixtureToken
    = QStringLiteral("abcdefghijABCDEFGHIJ0123456789xy");

QString nativeAccountProfilePage();

// `html` with `from` replaced by `to`; a test failure when `from` is not there.
inline QString replaced(QString html, const QString &from, const QString &to)
{
    EXPECT_TRUE(html.contains(from)) << from.toStdString();
    return html.replace(from, to);
}
