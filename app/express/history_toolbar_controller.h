#pragma once

#include "toolkit/widgets/notifier.h"

#include <QString>

// The state of the express shell's history toolbar: its title and whether
// it is in use; see NativeInboxController.
class HistoryToolbarController : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    const QString &title() const { return m_title; }
    bool active() const { return m_active; }
    void setTitle(const QString &title);
    void setActive(bool active);

private:
    QString m_title;
    bool m_active = false;
};
