#pragma once

#include "app/native_account/native_account_response.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The sentence for the "error" code of a change the platform refused
// ("denied_grant"); none for a code it does not list. Raw codes never reach
// the user.
std::optional<QString> nativeAccountChangeMessage(QStringView code);

// The "error" text of a JSON object body; none for anything else.
std::optional<QString> nativeAccountErrorCode(const QByteArray &body);

// Returns when a section page, a change or a scope search answered as it
// should: a 2xx status without a JSON body. Otherwise throws
// NativeAccountException with the sentence for the body's "error" code
// (generic when it has none or an unlisted one) and the status.
void checkNativeAccountResponse(const NativeAccountResponse &response);
