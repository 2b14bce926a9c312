#pragma once

#include "toolkit/widgets/notifier.h"

// The state of the express shell's inbox toolbar. The desktop shows no such
// toolbar, so nothing here reads it; it only lives with the express session.
class NativeInboxController : public ChangeNotifier
{
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    bool active() const { return m_active; }
    void setActive(bool active);

private:
    bool m_active = false;
};
