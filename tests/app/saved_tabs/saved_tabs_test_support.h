/*
 * Builds the account used by the saved tabs tests and turns a task's failure into text they can
 * compare.
 */
#pragma once

#include "app/account/saved_tabs_account.h"
#include "tests/support/async.h"
#include "toolkit/foundation/app_exception.h"

#include <QString>
#include <QUrl>

inline const QUrl kOrigin(QStringLiteral("https://fleet.example"));

inline SavedTabsAccount accountAt(const QUrl &origin, qint64 websiteUserId = 101)
{
    SavedTabsAccount account;
    account.origin = origin;
    account.websiteUserId = websiteUserId;
    account.name = QStringLiteral("Dana Manager");
    return account;
}

// The message a task fails with, or "(no failure)".
template<typename T> QString failureOf(QCoro::Task<T> task)
{
    // Only the waiting is guarded: an exception thrown before the task exists, or of another type,
    // reaches the test.
    try {
        awaitTask(std::move(task), std::chrono::seconds(20));
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}
