#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart/online/online_prestart_controller.h"

#include <QJsonObject>

#include <optional>

// Who an online pre-start call is for: {"mode": "user"} for the signed-in
// user, else the PIN-signed-in operator by id.
QJsonObject kioskPrestartIdentity(const std::optional<KioskOperator> &kioskOperator);

// A controller's PIN pass for `kioskOperator`: read from and kept in the
// kiosk session (memory only), for that operator alone.
OnlinePrestartControllerOptions kioskControllerOptions(const KioskOperator &kioskOperator);
