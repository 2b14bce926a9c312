#pragma once

#include "app/kiosk/pin/kiosk_clock.h"
#include "app/kiosk/pin/pin_identifier.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class PinSignInPanel;

namespace kiosk_test {

// A kiosk clock moved by hand whose timers never fire: tests ask the
// session to check its idle time instead.
class HandClock : public KioskClock
{
public:
    QDateTime now() const override { return m_wall; }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    std::unique_ptr<KioskTimer> start(std::chrono::milliseconds, std::function<void()>) override;

    void advance(std::chrono::milliseconds by)
    {
        m_elapsed += by;
        m_wall = m_wall.addMSecs(by.count());
    }

private:
    QDateTime m_wall = QDateTime::currentDateTimeUtc();
    std::chrono::milliseconds m_elapsed {0};
};

// A PIN check that answers what the test scripts, at once.
class ScriptedPins : public PinIdentifier
{
public:
    QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) override;
    QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) override;
    QCoro::Task<PinLockout> lockout() override;
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override;
    QDateTime now() const override { return clock; }
    bool identifiesUnlisted() const override { return unlisted; }

    QList<PinEntry> operators;
    PinLockout lock = PinOpen {};
    bool unlisted = false;
    QDateTime clock = QDateTime::currentDateTimeUtc();
    PinOutcome answer = PinNotRecognised {};
    // The PINs checked, and whether each came with a known operator.
    QStringList pins;
    QList<bool> verified;
};

PinEntry entry(qint64 id, const QString &name, int length);

// Presses the panel's keys for `digits`, as a user would.
void type(QWidget *panel, const QString &digits);

// Saves `widget` in the light and the dark theme.
void shoot(QWidget *widget, const QString &name);

} // namespace kiosk_test
