#pragma once

#include "platform/deep_links/deep_links.h"

#include <QList>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Deep links on Linux. The desktop entry (corvessen.desktop) makes the
// program the handler of "corvessen-auth" links, so the desktop starts a new
// process for each link: that process hands its links to the running one over
// a local socket and exits. Only processes of the same OS user are heard.
//
//   if (LocalDeepLinks::forwardToRunningInstance(name, arguments)) return 0;
//   links.listen(name);
class LocalDeepLinks : public DeepLinks
{
    Q_OBJECT
public:
    explicit LocalDeepLinks(const QStringList &arguments, QObject *parent = nullptr);

    QUrl initialLink() const override;

    // Starts hearing later launches. A socket left by a crashed instance is
    // replaced; false when another instance already listens or the name is unusable.
    bool listen(const QString &serverName);

    // In the user's private runtime directory, one per OS user.
    static QString defaultServerName();
    // Hands the links among `arguments` to the instance listening on
    // `serverName`. True when one took them: this process should then exit.
    static bool forwardToRunningInstance(const QString &serverName, const QStringList &arguments);
    // The arguments that are links this application opens, in order.
    static QList<QUrl> linksIn(const QStringList &arguments);

Q_SIGNALS:
    // A later launch brought no link: the user wants the application back.
    void activationRequested();

private:
    void acceptConnections();
    void receive(const QByteArray &payload);

    QUrl m_initialLink;
    QLocalServer *m_server = nullptr;
};
