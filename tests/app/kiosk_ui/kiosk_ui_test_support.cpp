/*
 * Gives the kiosk tests a clock and a PIN checker that answer from set values, and works the real
 * widgets by clicking keys and saving screenshots. Each check adds one entry to both pins and
 * verified, so equal positions belong together.
 */
#include "tests/app/kiosk_ui/kiosk_ui_test_support.h"

#include "app/widgets/cv_theme.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

namespace kiosk_test {

// The callback is dropped and never runs; a test moves the clock and calls the check itself.
std::unique_ptr<KioskTimer> HandClock::start(std::chrono::milliseconds, std::function<void()>)
{
    return std::make_unique<KioskTimer>();
}

QCoro::Task<PinOutcome> ScriptedPins::verify(PinEntry, QString pin)
{
    pins.append(pin);
    // True marks a verify, false an identify.
    verified.append(true);
    co_return answer;
}

QCoro::Task<PinOutcome> ScriptedPins::identify(qint64, QString pin)
{
    pins.append(pin);
    verified.append(false);
    co_return answer;
}

QCoro::Task<PinLockout> ScriptedPins::lockout()
{
    co_return lock;
}

QCoro::Task<QList<PinEntry>> ScriptedPins::operatorsFor(qint64)
{
    co_return operators;
}

PinEntry entry(qint64 id, const QString &name, int length)
{
    PinEntry made;
    made.websiteUserId = id;
    made.fullName = name;
    made.pinHash = PinEntry::kCheckedByPlatform;
    made.pinLength = length;
    return made;
}

void type(QWidget *panel, const QString &digits)
{
    for (const QChar digit : digits) {
        auto *key = panel->findChild<QAbstractButton *>(QStringLiteral("pin-key-") + digit);
        // Characters without a key are skipped silently, and a disabled key ignores its click.
        if (key)
            QTest::mouseClick(key, Qt::LeftButton);
    }
}

void shoot(QWidget *widget, const QString &name)
{
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        // The rebuild the theme asks for, then its layout.
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        saveScreenshot(
            widget,
            name + (theme == CVTheme::dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
    }
    // The theme is shared, so it is set back to light for whatever follows.
    platformTheme().setValue(CVTheme::light);
    QCoreApplication::processEvents();
}

} // namespace kiosk_test
