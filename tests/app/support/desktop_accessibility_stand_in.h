#pragma once

#include "platform/accessibility/desktop_accessibility.h"

// The desktop's reduced motion and high contrast as a test sets them;
// register it on the test's UI engine.
class DesktopAccessibilityStandIn : public DesktopAccessibility
{
public:
    bool reducedMotion() const override { return m_reducedMotion; }
    bool highContrast() const override { return m_highContrast; }

    void setReducedMotion(bool on)
    {
        m_reducedMotion = on;
        Q_EMIT reducedMotionChanged(on);
    }
    void setHighContrast(bool on)
    {
        m_highContrast = on;
        Q_EMIT highContrastChanged(on);
    }

private:
    bool m_reducedMotion = false;
    bool m_highContrast = false;
};
