#pragma once

#include "host/map_files/map_file_dialogs.h"
#include "toolkit/foundation/latch.h"

#include <qcoro/qcorotimer.h>

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// File dialogs that answer what the test set, through the event loop as a
// user would, and remember where they were opened.
class ScriptedDialogs : public MapFileDialogs
{
public:
    std::optional<QString> answer;
    // While set and not complete, dialogs stay open.
    std::shared_ptr<Latch<>> holdOpen;
    QList<QPointer<QWidget>> parents;
    QStringList proposedNames;
    int opened = 0;

    QCoro::Task<std::optional<QString>> chooseSavePath(QPointer<QWidget> parent,
                                                       QString proposedName) override
    {
        proposedNames << proposedName;
        return open(parent);
    }
    QCoro::Task<std::optional<QString>> chooseSpreadsheet(QPointer<QWidget> parent) override
    {
        return open(parent);
    }

private:
    QCoro::Task<std::optional<QString>> open(QPointer<QWidget> parent)
    {
        ++opened;
        parents << parent;
        const std::optional<QString> chosen = answer;
        const std::shared_ptr<Latch<>> hold = holdOpen;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (hold)
            co_await Latch<>::wait(hold);
        co_return chosen;
    }
};

// A position source whose answers the test scripts: each request gets the
// next scripted reaction, on a later turn of the event loop.
class ScriptedPositionSource : public QGeoPositionInfoSource
{
public:
    using Reaction = std::function<void(ScriptedPositionSource &)>;

    explicit ScriptedPositionSource(QObject *parent)
        : QGeoPositionInfoSource(parent)
    { }

    QList<Reaction> reactions;
    int requests = 0;

    static Reaction fix(QGeoPositionInfo info)
    {
        return [info](ScriptedPositionSource &source) { Q_EMIT source.positionUpdated(info); };
    }
    static Reaction failure(Error error)
    {
        return [error](ScriptedPositionSource &source) {
            source.m_error = error;
            Q_EMIT source.errorOccurred(error);
        };
    }

    void requestUpdate(int) override
    {
        ++requests;
        if (reactions.isEmpty())
            return;
        // The last reaction repeats for every further request.
        const Reaction reaction = reactions.size() > 1 ? reactions.takeFirst() : reactions.first();
        QTimer::singleShot(0, this, [this, reaction] { reaction(*this); });
    }

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override
    {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override { }
    void stopUpdates() override { }

private:
    Error m_error = NoError;
};
