#pragma once

#include "app/native_account/native_account_data.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NativeAccountApi;
class QWidget;

// The dialogs of the account screen. Each needs a navigator above `context`
// and cannot be closed by a click outside; Escape runs its own close.

// Edits the name, e-mail address, phone number and time zone; the page the
// platform returned after saving, none when closed without saving.
QCoro::Task<std::optional<NativeAccountData>>
showNativeAccountProfileEditor(QWidget *context, std::shared_ptr<NativeAccountApi> api,
                               NativeAccountData data);
// Sets a new password; the page the platform returned, or none.
QCoro::Task<std::optional<NativeAccountData>>
showNativeAccountPasswordEditor(QWidget *context, std::shared_ptr<NativeAccountApi> api);
// One of `timezones`; none when closed without a choice.
QCoro::Task<std::optional<QString>>
showNativeAccountTimezonePicker(QWidget *context, QStringList timezones, QString chosen);
// "Discard changes?": true only for "Discard".
QCoro::Task<bool> askNativeAccountDiscard(QWidget *context);

// Asked right before the deletion is sent; false stops it.
using NativeAccountBeforeDelete = std::function<QCoro::Task<bool>()>;
// The two steps of deleting the account: true once the platform confirmed
// the deletion, false on "Cancel", none when closed by Escape.
QCoro::Task<std::optional<bool>>
showNativeAccountDeleteDialog(QWidget *context, std::shared_ptr<NativeAccountApi> api,
                              NativeAccountDeletion deletion,
                              NativeAccountBeforeDelete beforeDelete);
