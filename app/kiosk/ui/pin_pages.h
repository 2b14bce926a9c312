#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/kiosk/pin/pin_identifier.h"
#include "app/prestart_data/store/cache_rows.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OnlinePrestartApi;
class QWidget;

// The PIN keypad as a full page over `context`'s navigator, under a header
// titled `title`: true once an operator signed in, false when the page was
// left without one (or there is no navigator).
QCoro::Task<bool> askForPinAgain(QWidget *context, CachedAsset asset,
                                 std::shared_ptr<PinIdentifier> identifier,
                                 std::optional<PinEntry> entry, QString title);

// The caller's platform request carrying a freshly typed PIN: completes when
// the platform took it, throws OnlinePrestartException otherwise.
using SubmitPin = std::function<QCoro::Task<>(QString pin)>;

// Asks `kioskOperator` for a PIN that the platform checks through `submit`
// (preparing, signing out, sending again): the keypad for that one
// operator, as the online operator list knows them, else under their own
// name with no known length. True when the platform accepted a PIN.
QCoro::Task<bool> askForPlatformPin(QWidget *context, SubmitPin submit, CachedAsset asset,
                                    KioskOperator kioskOperator, QString title);

// Lets the platform find the operator of `asset` by PIN alone and keeps the
// platform's PIN pass for them in the kiosk session (it does not sign them
// in). Throws OnlinePrestartException: the platform's refusal, or "The
// sign-in was closed." when `stillOpen` no longer holds, somebody signed in
// or out, or the screen moved to another asset meanwhile; the pass of such a
// late answer is not kept.
QCoro::Task<KioskOperator> identifyPlatformPin(std::shared_ptr<OnlinePrestartApi> api,
                                               CachedAsset asset, QString pin,
                                               std::function<bool()> stillOpen);

// The operators who may sign in for `assetId` at the platform: the online
// operator list, or, when it names nobody, the screen's own PIN operators.
QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId);
