#pragma once

#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>

class SecureStorage;

// The user's switch for the compact layout's bottom navigation: on until the
// user turns it off, and kept in the keychain as "true" or "false". Writes
// run one after another, so the last choice is the one stored; a write the
// keychain refuses is dropped.
class MobileBottomNavigationPreference : public ChangeNotifier
{
    Q_OBJECT
public:
    static const QString kKey;

    // `storage`: the keychain (the engine's when none is given).
    explicit MobileBottomNavigationPreference(QObject *parent = nullptr);
    MobileBottomNavigationPreference(SecureStorage *storage, QObject *parent);

    bool enabled() const { return m_enabled; }
    // Listeners hear of a different value; every call is stored.
    void setEnabled(bool enabled);
    // Takes the stored choice back, unless the user chose meanwhile. Nothing
    // stored, a value other than "true" or "false", or a keychain that cannot
    // answer keep the current value.
    QCoro::Task<> restore();
    // Writes queued and not yet finished.
    bool writing() const { return m_draining; }

private:
    static QCoro::Task<> drain(QPointer<MobileBottomNavigationPreference> self);

    QPointer<SecureStorage> m_storage;
    bool m_enabled = true;
    bool m_chosen = false;
    bool m_draining = false;
    std::deque<bool> m_pending;
};
