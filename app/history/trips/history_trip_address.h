#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"

#include <QFrame>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class HistoryTripLocationRepository;
class LiveMapException;
class QLabel;

// What connects the trips view's address rows to its one location
// repository: the repository of the moment (none while the view may not
// look addresses up), whether a repository is still the current one, where
// failures and answers go, and the list's viewport that decides which rows
// are in view. Addresses found through a repository are kept here for its
// life, so that a list rebuilt under it shows them at once.
class HistoryTripLocationScope : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<bool(const HistoryTripLocationRepository *)> isCurrent;
        std::function<void(const LiveMapException &)> onError;
        std::function<void(const HistoryTripLocationRepository *)> onResolved;
    };

    HistoryTripLocationScope(Hooks hooks, QWidget *viewport, QObject *parent = nullptr);

    const std::shared_ptr<HistoryTripLocationRepository> &repository() const
    {
        return m_repository;
    }
    // Tells the rows only when the repository is another one.
    void setRepository(std::shared_ptr<HistoryTripLocationRepository> repository);
    bool isCurrent(const HistoryTripLocationRepository *repository) const;
    void reportError(const LiveMapException &error) const;
    void reportResolved(const HistoryTripLocationRepository *repository, const QString &key,
                        const QString &address);
    QString found(const QString &key) const { return m_found.value(key); }
    QWidget *viewport() const { return m_viewport; }

Q_SIGNALS:
    void repositoryChanged();
    // The list scrolled, was laid out again or shown: rows may have come
    // into view.
    void viewMoved();

private:
    Hooks m_hooks;
    QPointer<QWidget> m_viewport;
    std::shared_ptr<HistoryTripLocationRepository> m_repository;
    QHash<QString, QString> m_found;
};

// A row of the trips view whose text holds a place's address: the recorded
// one at once; else, while the scope has a repository, "Loading address…"
// until the row has been in view and the look-up answered; else "Address
// unavailable". The row's tile is made again from the address text by
// `lines`.
class HistoryTripAddressRow : public QFrame
{
    Q_OBJECT

public:
    struct Tile
    {
        QString icon;
        // Drawn as a marker on the trip's timeline line.
        bool marker = false;
        QString title;
        std::function<QStringList(const QString &address)> lines;
        bool selected = false;
        // None: no chevron, no tap.
        std::function<void()> onTap;
    };

    HistoryTripAddressRow(AssetActivityLocation location, Tile tile,
                          HistoryTripLocationScope *scope, QWidget *parent = nullptr);
    ~HistoryTripAddressRow() override;

    QString addressText() const { return m_address; }
    const AssetActivityLocation &location() const { return m_location; }

    // Whether the row overlaps the list's viewport with a positive area.
    bool _inViewport() const;
    void _syncLocation();
    void _scheduleVisibleLookup();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Laid out: it may now lie in view.
    void resizeEvent(QResizeEvent *event) override;

private:
    void setAddress(const QString &address);
    void check();
    friend struct HistoryTripAddressLookup;

    AssetActivityLocation m_location;
    Tile m_tile;
    QPointer<HistoryTripLocationScope> m_scope;
    std::shared_ptr<HistoryTripLocationRepository> m_repository;
    bool m_synced = false;
    AssetActivityLocation m_syncedLocation;
    QString m_address = QStringLiteral("Address unavailable");
    int m_generation = 0;
    bool m_lookupStarted = false;
    bool m_lookupScheduled = false;
    QLabel *m_subtitle = nullptr;
};
