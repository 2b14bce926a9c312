#pragma once

#include "app/map_preferences/map_view_preferences_store.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The account's saved map views: save the current view under a name, and
// open, rename or delete a saved one. Every change goes through the store;
// the sheet shows the document it returns, or the failure's message.
class MapSavedViewsSheet : public QWidget
{
    Q_OBJECT

public:
    // Completes once the live map has applied the view.
    using OpenAction = std::function<QCoro::Task<void>(MapViewPreferences view)>;

    static constexpr int kMaxNameLength = 100;

    // The store is not owned. Loading starts at once.
    MapSavedViewsSheet(MapViewPreferencesStore *store, MapViewScope scope,
                       MapViewPreferences current, OpenAction open, QWidget *parent = nullptr);

    // "Enter a name for this map view." for a blank name or one holding a
    // control character; none for a valid one.
    static std::optional<QString> validateName(const QString &name);
    // "Google Maps · Satellite · Search: ute · 1 status filter · Power filter".
    static QString description(const MapViewPreferences &view);
    // The text shown for a failure.
    static QString message(const std::exception_ptr &failure);

    bool busy() const { return m_busy; }
    const std::optional<MapViewDocument> &document() const { return m_document; }

    QCoro::Task<void> load();
    QCoro::Task<void> save();
    QCoro::Task<void> open(MapSavedView view);
    QCoro::Task<void> rename(MapSavedView view);
    QCoro::Task<void> remove(MapSavedView view);

Q_SIGNALS:
    void closeRequested();

private:
    void begin();
    // Runs a store operation as a change; true when it succeeded.
    QCoro::Task<bool> change(QCoro::Task<MapViewDocument> operation);
    void finish(std::optional<QString> message);
    void rebuild();
    QWidget *card(const MapSavedView &view);

    MapViewPreferencesStore *m_store;
    MapViewScope m_scope;
    MapViewPreferences m_current;
    OpenAction m_open;
    std::optional<MapViewDocument> m_document;
    bool m_busy = true;
    std::optional<QString> m_message;

    QLineEdit *m_name;
    QLabel *m_nameError;
    QPushButton *m_save;
    QProgressBar *m_progress;
    QLabel *m_messageLabel;
    QPushButton *m_retry;
    QLabel *m_empty;
    QVBoxLayout *m_cards;
};

// Shows the sheet as map glass, at most 88 % of the screen's height, and
// completes when it closes. Needs a navigator above `context`.
QCoro::Task<void> showMapSavedViewsSheet(QWidget *context, MapViewPreferences current,
                                         MapSavedViewsSheet::OpenAction open, MapViewScope scope,
                                         MapViewPreferencesStore *store);
