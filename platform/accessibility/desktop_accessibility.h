#pragma once

#include <QObject>

// The desktop's accessibility preferences that the app's own drawing
// follows: reduced motion (no decorative animation or blinking; what moves
// goes straight to where it ends) and high contrast (solid panels in place
// of translucent ones). Both are off until the desktop says otherwise, and
// follow the user's changes while the app runs.
class DesktopAccessibility : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool reducedMotion() const = 0;
    virtual bool highContrast() const = 0;

Q_SIGNALS:
    void reducedMotionChanged(bool reducedMotion);
    void highContrastChanged(bool highContrast);
};
