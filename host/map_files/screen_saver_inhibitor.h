#pragma once

#include "toolkit/foundation/app_exception.h"
#include "toolkit/foundation/latch.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// No screen saver service took (or could take) the inhibition.
class ScreenSaverUnavailable : public AppException
{
public:
    using AppException::AppException;
};

// Keeps the display awake through the desktop's screen saver service on the
// session bus ("org.freedesktop.ScreenSaver"), holding at most one
// inhibition. The service drops an inhibition when our bus connection ends,
// so a crash never leaves the display awake.
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT
public:
    static const QString kDefaultService;

    explicit ScreenSaverInhibitor(QString service = kDefaultService, QString reason = {},
                                  QObject *parent = nullptr);
    // Releases a held inhibition without waiting for the answer.
    ~ScreenSaverInhibitor() override;

    // Releases the held inhibition, then takes a new one when `on` is
    // true. Calls take effect one after another, in the order made. Throws
    // ScreenSaverUnavailable when a new inhibition cannot be taken (no
    // session bus, no such service, or it refused).
    QCoro::Task<void> set(bool on);
    bool isInhibiting() const { return m_cookie.has_value(); }

private:
    QCoro::Task<void> release();
    QCoro::Task<void> inhibit();

    QString m_service;
    QString m_reason;
    std::optional<quint32> m_cookie;
    // Completes when the call made last has finished.
    std::shared_ptr<Latch<>> m_lastCall;
};
