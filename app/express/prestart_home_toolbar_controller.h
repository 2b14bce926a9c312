#pragma once

#include "toolkit/widgets/notifier.h"

// The state of the express shell's pre-start home toolbar; see
// NativeInboxController.
class PrestartHomeToolbarController : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    bool active() const { return m_active; }
    void setActive(bool active);

private:
    bool m_active = false;
};
