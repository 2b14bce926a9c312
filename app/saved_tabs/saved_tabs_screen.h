#pragma once

#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/saved_tabs/saved_tabs_screen_controller.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class MacosAppBar;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The page where the signed-in user manages saved tab sets: create, rename,
// reorder and delete sets, add, edit, reorder and delete their pages,
// choose the set that opens at start-up, and open a page or a whole set.
// Nothing changes on screen until the store holds the change. Dialogs open
// on the navigator above the page.
class SavedTabsScreen : public QWidget
{
    Q_OBJECT

public:
    // `sync` holds the account's preference sync for the indicator; none
    // leaves the indicator out.
    SavedTabsScreen(SavedTabsScreenInputs inputs,
                    NativePreferencesSyncIndicator::AccountSync *sync = nullptr,
                    QWidget *parent = nullptr);

    SavedTabsScreenController &controller() { return *m_controller; }
    MacosAppBar *appBar() const { return m_appBar; }

    // The dialog-driven edits, public for the menus and tests.
    QCoro::Task<void> newSet();
    QCoro::Task<void> renameSet(QString setId);
    QCoro::Task<void> deleteSet(QString setId);
    QCoro::Task<void> editTab(QString setId, std::optional<QString> tabId);

private:
    void rebuild();
    void rebuildActions();
    QWidget *documentView();
    QWidget *emptyCard(QWidget *parent);
    QWidget *setCard(const SavedTabSet &set, int index, QWidget *parent);
    QWidget *tabRow(const SavedTabSet &set, const SavedTabEntry &tab, int index, QWidget *parent);
    void showSetMenu(const QString &setId, int index, QWidget *anchor);
    void showTabMenu(const QString &setId, int index, QWidget *anchor);
    void saveDocument(const SavedTabsDocument &document);
    void showMessage(const QString &text);

    SavedTabsScreenController *m_controller = nullptr;
    NativePreferencesSyncIndicator::AccountSync *m_sync = nullptr;
    MacosAppBar *m_appBar = nullptr;
    QWidget *m_refresh = nullptr;
    QWidget *m_newSet = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_errorView = nullptr;
    QScrollArea *m_scroll = nullptr;
};
