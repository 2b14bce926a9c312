#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class DemoState;
class Router;
struct DemoAccount;

// The account preferences the platform keeps for each user and offers in the
// account menu of its pages: the colour theme and, for users who work for
// several clients, the selected client. Reached as
// DemoState::feature<DemoProfilePreferences>().
struct DemoProfilePreferences
{
    static inline const QString kSaveThemePath = QStringLiteral("/ajax/save-theme/");
    static inline const QString kSetThemePath = QStringLiteral("/profile/set-theme/");
    static inline const QString kSetClientPath = QStringLiteral("/profile/set-client/");
    static inline const QString kFeedbackPath = QStringLiteral("/feedback/");

    // By website user id; "light" until the user saves another.
    QHash<qint64, QString> themes;
    // By website user id: the client the user last selected.
    QHash<qint64, QString> clients;
    // Feedback messages as they arrived.
    QList<QString> feedback;
    int themeSaves = 0;

    // --- Switches for tests ---
    // "/ajax/save-theme/" answers this status instead of saving.
    std::optional<int> themeSaveFailure;
    // The theme selector saves by posting a form to "/profile/set-theme/",
    // which answers with the page again, in place of "/ajax/save-theme/".
    bool themeSavedByReload = false;

    QString themeOf(qint64 websiteUserId) const
    {
        return themes.value(websiteUserId, QStringLiteral("light"));
    }
};

// "/ajax/save-theme/" (the page's own theme save), "/profile/set-theme/"
// (the same save as a form that reloads the page), "/profile/set-client/"
// (the client selector's form) and "/feedback/" (the feedback form).
void registerProfileRoutes(Router &router, DemoState &state);

// The theme selector and, for a user with several clients, the client
// selector form, as rows of the account menu of the page at `path`.
QString profileAccountMenuRows(const DemoAccount &account, const QString &path);
// The feedback dialog and the page code behind the account menu's
// preferences (the platform's small jQuery, the theme's save on change, the
// forms' CSRF token), for the end of a signed-in page.
QString profilePageParts(const DemoAccount &account);
