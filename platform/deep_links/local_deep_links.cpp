/*
 * Passes links from a newly started process to the instance already running, over a local socket.
 * The sender filters its arguments with linksIn(), packs them as a JSON array into one frame and
 * waits until the bytes are written. The listener gives each accepted socket its own frame reader,
 * and receive() filters the links once more before it emits them.
 */
#include "platform/deep_links/local_deep_links.h"

#include "platform/deep_links/link_frame_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectLimitMs = 1000;
constexpr int kWriteLimitMs = 2000;

// Only the sign-in callback reaches the application on Linux; the platform's
// own https links belong to the browser.
bool isLinkScheme(const QString &scheme)
{
    return scheme == u"corvessen-auth";
}

QUrl linkFrom(const QString &text)
{
    // A refused text becomes an empty URL, which is what the callers test for.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !isLinkScheme(url.scheme()))
        return {};
    return url;
}

// Both ends of the socket must belong to this OS user: links carry sign-in
// tokens, and a socket in a shared directory could be someone else's.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials {};
    socklen_t size = sizeof(credentials);
    const int fd = int(socket.socketDescriptor());
    // The kernel supplies these credentials, so the peer cannot simply claim a user id. A failed
    // lookup counts as a foreign user.
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

QByteArray encodeLinks(const QList<QUrl> &links)
{
    QJsonArray list;
    for (const QUrl &link : links) {
        list.append(link.toString(QUrl::FullyEncoded));
        // The encoded array is measured, not the link, since quotes, commas and escapes count
        // towards the frame too. The first link that exceeds the cap ends the list; if that is the
        // very first one, "[]" remains.
        if (QJsonDocument(list).toJson(QJsonDocument::Compact).size()
            > LinkFrameReader::kMaxFrameSize) {
            list.removeLast();
            break;
        }
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace

LocalDeepLinks::LocalDeepLinks(const QStringList &arguments, QObject *parent)
    : DeepLinks(parent)
{
    const QList<QUrl> links = linksIn(arguments);
    if (!links.isEmpty())
        m_initialLink = links.first();
}

QUrl LocalDeepLinks::initialLink() const
{
    return m_initialLink;
}

QList<QUrl> LocalDeepLinks::linksIn(const QStringList &arguments)
{
    QList<QUrl> links;
    for (const QString &argument : arguments) {
        const QUrl link = linkFrom(argument);
        if (!link.isEmpty())
            links.append(link);
    }
    return links;
}

QString LocalDeepLinks::defaultServerName()
{
    const QString name = QStringLiteral("corvessen-%1").arg(getuid());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With /run/user/1000 as the runtime directory, user 1000 gets /run/user/1000/corvessen-1000.
    // The bare name, used when there is no such directory, still differs per user.
    return runtime.isEmpty() ? name : runtime + u'/' + name;
}

bool LocalDeepLinks::forwardToRunningInstance(const QString &serverName,
                                              const QStringList &arguments)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kConnectLimitMs) || !peerIsThisUser(socket))
        return false;
    // Sent even when there are no links: the resulting "[]" is what makes the receiver emit
    // activationRequested().
    socket.write(LinkFrameReader::frame(encodeLinks(linksIn(arguments))));
    // write() only queues the bytes, and the caller is about to exit, so they are pushed out here.
    // The limit applies to each wait, not to the whole transfer.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kWriteLimitMs))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

bool LocalDeepLinks::listen(const QString &serverName)
{
    // Listening with access options replaces whatever holds the name, a live
    // instance's socket included, so ask first whether anybody answers.
    QLocalSocket probe;
    probe.connectToServer(serverName);
    if (probe.waitForConnected(kConnectLimitMs))
        return false;

    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &LocalDeepLinks::acceptConnections);
    if (m_server->listen(serverName))
        return true;
    // Nobody answered: a crashed instance left its socket behind.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(serverName);
    return m_server->listen(serverName);
}

void LocalDeepLinks::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connected ahead of the peer check, so that a socket aborted below is deleted as well.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // Shared with the lambda, so a frame split over several readyRead signals is put together
        // by the same reader, which goes away with the connection.
        auto reader = std::make_shared<LinkFrameReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            for (const QByteArray &payload : reader->feed(socket->readAll()))
                receive(payload);
            if (reader->failed())
                socket->abort();
        });
    }
}

void LocalDeepLinks::receive(const QByteArray &payload)
{
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isArray())
        return;
    bool anyLink = false;
    for (const QJsonValue &value : document.array()) {
        // An element that is not a string gives an empty text, which linkFrom() refuses.
        const QUrl link = linkFrom(value.toString());
        if (link.isEmpty())
            continue;
        anyLink = true;
        Q_EMIT linkReceived(link);
    }
    // Decided after the whole array: both "[]" and an array of refused links ask for activation,
    // while a payload that is not an array has already been ignored.
    if (!anyLink)
        Q_EMIT activationRequested();
}
