#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// Lets a caller abandon platform requests it started: every request that
// carries the trigger in its context fails with "Map request cancelled." once
// abort() has been called, also when it is already on the wire.
class LiveMapAbortTrigger : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Idempotent; aborted() is emitted once.
    void abort();
    bool isAborted() const { return m_aborted; }

Q_SIGNALS:
    void aborted();

private:
    bool m_aborted = false;
};

// What a piece of asynchronous work carries through its awaits, given
// explicitly to every call it makes: the abort trigger, and the client scopes
// that LiveMapApi::withMapClient attached. Scopes are kept per api (by the
// api's scope key), so that work for two apis never mixes their clients.
// Copies are cheap and independent: deriving a context never changes the one
// another coroutine holds.
class LiveMapContext
{
public:
    const std::shared_ptr<LiveMapAbortTrigger> &abortTrigger() const { return m_abortTrigger; }
    LiveMapContext withAbortTrigger(std::shared_ptr<LiveMapAbortTrigger> trigger) const;

    // The scope attached for the api with `scopeKey`: nullopt when none is
    // attached; a scope whose client is none is attached but names no client.
    std::optional<std::optional<QString>> mapClient(quint64 scopeKey) const;
    LiveMapContext withMapClient(quint64 scopeKey, std::optional<QString> clientId) const;

private:
    std::shared_ptr<LiveMapAbortTrigger> m_abortTrigger;
    QList<std::pair<quint64, std::optional<QString>>> m_mapClients;
};
