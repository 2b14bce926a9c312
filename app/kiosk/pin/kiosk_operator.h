#pragma once

#include <QString>

// The person signed in at a kiosk screen by PIN. Two operators are the same
// person when their platform user ids are equal, whatever their names.
struct KioskOperator
{
    qint64 websiteUserId = 0;
    QString displayName;

    friend bool operator==(const KioskOperator &a, const KioskOperator &b)
    {
        return a.websiteUserId == b.websiteUserId;
    }

    QString toString() const { return QStringLiteral("KioskOperator(%1)").arg(websiteUserId); }
};
