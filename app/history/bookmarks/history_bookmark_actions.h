#pragma once

#include "app/history/bookmarks/history_bookmark.h"
#include "app/history/bookmarks/history_bookmarks_dialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AssetHistoryScreen;
class HistoryBookmarksStore;

// What a history screen's bookmark actions are given.
struct HistoryBookmarkActionsInputs
{
    // Not owned: the application's one store.
    HistoryBookmarksStore *store = nullptr;
    // The verified account namespace, or none.
    std::function<QCoro::Task<std::optional<QString>>()> accountNamespace;
    // The screen's client scope; none for the account's own bookmarks.
    std::optional<QString> clientId;
};

// The history screen's bookmarks: the list with its edit, delete and jump,
// and saving the current moment. One list or save runs at a time (busy);
// every step after a wait checks again that the screen is there and the
// account is the one the screen first verified, so that nothing is written
// into another account's file.
class HistoryBookmarkActions : public QObject
{
    Q_OBJECT

public:
    static const QString kUnverified;
    static const QString kAccountChanged;
    static const QString kFuture;
    static const QString kSaved;

    HistoryBookmarkActions(HistoryBookmarkActionsInputs inputs, AssetHistoryScreen *screen);

    bool available() const { return m_inputs.store != nullptr; }
    bool busy() const { return m_busy; }
    // The replay position, else the selected record's time.
    std::optional<HistoryInstant> currentTime() const;

    QCoro::Task<> _showBookmarks();
    // At `selectedTime`, else the current time; nothing without one.
    QCoro::Task<> _saveBookmark(std::optional<HistoryInstant> selectedTime = std::nullopt);
    // The namespace to store under; throws HistoryBookmarksStorageException.
    QCoro::Task<QString> _verifiedBookmarkAccount();

Q_SIGNALS:
    void busyChanged();

private:
    void setBusy(bool busy);
    QCoro::Task<QList<HistoryBookmark>> loaded(QString account);
    QCoro::Task<bool> sameAccount(QString account);
    QCoro::Task<> edit(QString account, HistoryBookmark bookmark);
    QCoro::Task<> remove(QString account, HistoryBookmark bookmark);
    QCoro::Task<> jump(HistoryBookmark bookmark);
    void listChanged(const QList<HistoryBookmark> &bookmarks);

    HistoryBookmarkActionsInputs m_inputs;
    QPointer<AssetHistoryScreen> m_screen;
    QPointer<HistoryBookmarksDialog> m_dialog;
    std::optional<QString> m_pinnedAccount;
    bool m_busy = false;
};
