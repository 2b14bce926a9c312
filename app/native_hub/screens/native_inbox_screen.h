#pragma once

#include "app/native_hub/screens/native_hub_selection.h"
#include "app/native_hub/screens/native_inbox_feed.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class CVButton;
class CVIconButton;
class NativeInboxCards;
class QLabel;
class MacosAppBar;
class Navigator;
class QScrollArea;
class QVBoxLayout;

// The native notifications inbox ("Notifications · My account"): the
// summary's sections, then the asset alerts with their filters, paging and
// actions. Choosing something to open hands it to `onSelect`, which closes
// the screen and opens it.
class NativeInboxScreen : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        NativeHubApi api;
        // The item a notification pointed at, shown alone.
        std::optional<QString> initialItemId;
        std::function<void(int)> onCount;
        std::function<void(const NativeHubSelection &)> onSelect;
    };

    explicit NativeInboxScreen(Inputs inputs, QWidget *parent = nullptr);
    ~NativeInboxScreen() override;

    NativeInboxFeed &feed() { return *m_feed; }

private:
    void rebuild();
    QWidget *toolbar();
    QWidget *sections();
    void showCards();
    QWidget *selectionCard();
    QWidget *bulkProgress();
    void tapCard(const QString &itemId);
    void showOptions(const QString &itemId, QPoint at);
    void chooseOption(const QString &itemId, NativeInboxMutation mutation);
    void editNotification(const QString &itemId);
    void openAction(const QString &itemId, NativeHubAction::Kind kind);
    void chooseClient();
    void openStatistics(const QString &itemId);
    QCoro::Task<> showStatistics(NativeNotificationStatisticsAction action,
                                 ValueNotifier<bool> *active, Navigator *navigator);
    void tell(const QString &message);
    // Shows a changed selection in place, without rebuilding the list.
    void showSelection();
    QWidget *failure(const QString &message, std::function<void()> retry);
    void select(const NativeHubAction &action, const QString &label,
                std::optional<QDateTime> time = std::nullopt);

    Inputs m_inputs;
    NativeInboxFeed *m_feed = nullptr;
    MacosAppBar *m_appBar = nullptr;
    CVIconButton *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<QDialog> m_picker;
    // Kept over rebuilds: it keeps each card's layout and image.
    QPointer<NativeInboxCards> m_cards;
    // What a change of selection alone updates.
    QList<std::pair<NativeInboxMutation, QPointer<CVButton>>> m_bulkButtons;
    QPointer<QLabel> m_selectedCount;
    // The summary tiles' expansion, kept over rebuilds.
    QHash<QString, bool> m_sectionExpansion;
    bool m_singleSection = false;
};

// What an action's button says on an inbox card.
QString nativeInboxActionLabel(const NativeHubAction &action);
