#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The platform's asset immobilisation page and the commands its links send.
// Reached as DemoState::feature<DemoImmobilisation>().
struct DemoImmobilisation
{
    enum class Outcome {
        // The platform takes the command and says so.
        confirmed,
        // The platform shows "Command failure." and leaves the asset as it was.
        failed,
        // The page comes back without any notice.
        silent,
        // The notice names the other command.
        wrongNotice,
    };

    // Assets that are immobilised now.
    QHash<QString, bool> immobilised;
    // The command log per asset, newest first: time, command, user, result.
    QHash<QString, QList<QStringList>> log;

    // --- Switches for tests ---
    Outcome outcome = Outcome::confirmed;
    // A user without the right to control an asset is sent to the home page
    // (302 to "/") instead of being answered 403.
    bool denyByRedirect = false;
    // Commands received, by asset.
    QHash<QString, int> commands;
};
