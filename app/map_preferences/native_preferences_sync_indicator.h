#pragma once

#include "app/map_preferences/native_preferences_sync.h"
#include "toolkit/widgets/notifier.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What the indicator says, as plain functions of the status.
namespace NativePreferencesSyncTexts {

QString stateText(NativePreferencesSyncState state);
// "1 change waiting to upload", "3 changes waiting to upload".
QString pendingText(qsizetype count);
// "Another device changed a saved item. The latest server version was kept."
QString conflictText(qint64 count);
QString tooltip(const NativePreferencesStatus &status);
// The trimmed label, or "Primary account".
QString accountLabel(const std::optional<QString> &label);
// Whether the control is on show: changes waiting, an unavailable sync or a
// failed manual sync; never while syncing or synced.
bool showControl(const std::optional<NativePreferencesStatus> &status, bool errorShown);
bool needsAttention(const NativePreferencesStatus &status, bool errorShown);
// "!", the count of waiting changes ("99+" above 99), or empty.
QString badge(const NativePreferencesStatus &status, bool errorShown);

} // namespace NativePreferencesSyncTexts

// Tells the screens below a toolbar that already shows an account sync
// indicator not to add their own. Attach it to the host (attachScope); it
// follows whether the account-sync notifier holds an open sync.
class NativePreferencesSyncIndicatorScope : public QObject
{
    Q_OBJECT

public:
    explicit NativePreferencesSyncIndicatorScope(bool present, QObject *parent = nullptr)
        : QObject(parent)
        , m_present(present)
    { }

    // A scope whose flag is true exactly while `accountSync` holds an
    // open sync: the flag of a toolbar that shows the account's indicator.
    static NativePreferencesSyncIndicatorScope *
    following(ValueNotifier<QPointer<NativePreferencesSync>> *accountSync);

    // The nearest scope's flag; false without one.
    static bool presentOf(const QWidget *context);
    bool present() const { return m_present; }
    void setPresent(bool present);

Q_SIGNALS:
    void presentChanged();

private:
    // Watches the notifier's current sync, which may close or go.
    void followSync();

    bool m_present = false;
    QPointer<ValueNotifier<QPointer<NativePreferencesSync>>> m_accountSync;
    QMetaObject::Connection m_statusConnection;
    QMetaObject::Connection m_destroyedConnection;
};

// A small toolbar control that tells how the account's preference sync
// stands and lets the user sync now. It takes no space unless there is
// something to report; a press opens the "Account sync" panel with the
// details and a sync button. It follows `accountSync`, rebinding whenever
// the notifier's sync changes or closes; work begun for an earlier binding
// changes nothing.
class NativePreferencesSyncIndicator : public QWidget
{
    Q_OBJECT
    // Hosts that cannot name this class (the workspace header) set these as
    // properties: the header's colour changes with the shown tab.
    Q_PROPERTY(QColor colour READ colour WRITE setColour)
    Q_PROPERTY(QString accountLabel READ accountLabel WRITE setAccountLabel)

public:
    using AccountSync = ValueNotifier<QPointer<NativePreferencesSync>>;

    NativePreferencesSyncIndicator(AccountSync *accountSync, std::optional<QString> accountLabel,
                                   QColor colour, QWidget *parent = nullptr);
    ~NativePreferencesSyncIndicator() override;

    // The indicator of a workspace's own toolbar: it attaches to `workspace`
    // the scope that keeps the screens inside from showing one of their own
    // while `accountSync` holds an open sync.
    static NativePreferencesSyncIndicator *forWorkspace(AccountSync *accountSync,
                                                        QWidget *workspace);

    QSize sizeHint() const override;
    bool isPopupOpen() const;
    QFrame *popup() const { return m_popup; }
    // Opens the panel when closed, closes it when open.
    void toggleMenu();
    // The panel's sync button.
    QCoro::Task<void> syncNow();
    std::optional<NativePreferencesStatus> status() const { return m_status; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);
    // The label as given; empty for none.
    QString accountLabel() const { return m_accountLabel.value_or(QString()); }
    // Another label binds again, as a new account would.
    void setAccountLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();
    void statusChanged();
    void refreshView();
    void fillPopup();
    bool boundSyncIsCurrent() const;
    QColor attentionColour() const;

    QPointer<AccountSync> m_accountSync;
    std::optional<QString> m_accountLabel;
    QColor m_colour;
    QPointer<NativePreferencesSync> m_sync;
    QMetaObject::Connection m_statusConnection;
    std::optional<NativePreferencesStatus> m_status;
    int m_generation = 0;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    QFrame *m_popup = nullptr;
    QVBoxLayout *m_popupLayout = nullptr;
};
