#pragma once

#include "app/native_account/native_account_data.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NativeAccountTransport;

// The client the account screens hold: reads the account's "/profile/" page
// and changes the account through the forms that page submits. Every answer
// is read off the UI thread and accepted only while the transport is still
// current. Calls may overlap: `data()` holds the answer of the latest call
// started that has finished, so a slow load never replaces the page a later
// change gave, and a call whose answer was overtaken returns that newer page.
// Calls in flight keep what they need alive: the API may go before they end.
// Failures are NativeAccountException with the text for the user.
class NativeAccountApi
{
public:
    // Owns the transport: close() closes it. `trainingSite` is the training
    // site's unsigned "/training/" page, whose host a signed link must name.
    // No I/O.
    NativeAccountApi(std::shared_ptr<NativeAccountTransport> transport, QUrl trainingSite);
    ~NativeAccountApi();

    NativeAccountApi(const NativeAccountApi &) = delete;
    NativeAccountApi &operator=(const NativeAccountApi &) = delete;

    // For the section views, editors and documents that talk to the
    // account's pages directly.
    std::shared_ptr<NativeAccountTransport> transport() const;
    // The last page accepted; none before the first.
    std::optional<NativeAccountData> data() const;

    QCoro::Task<NativeAccountData> load();
    // Closes the transport: every later call fails as the account having
    // changed.
    void close();

    // Each change is checked against the last page read (loaded first when
    // there is none), posted as the page's form would post it, and the page
    // the platform renders in answer is accepted; its error alerts are the
    // failure. Nothing is sent when the check fails.
    QCoro::Task<NativeAccountData> saveProfile(NativeAccountProfile profile);
    QCoro::Task<NativeAccountData> changePassword(QString newPassword, QString repeated);
    // `action` is "enable", "disable" or "remove".
    QCoro::Task<NativeAccountData> deviceAction(QString deviceId, QString action);
    QCoro::Task<NativeAccountData> disconnectProvider(QString key);
    // Completes once the platform confirmed the deletion (its redirect to
    // "/account-deleted/", which is not fetched with the old session).
    QCoro::Task<void> deleteAccount(bool acknowledged, QString confirmation);
    // The signed link to the training site, none when the platform offers
    // no usable one. Only an expired session fails.
    QCoro::Task<std::optional<QUrl>> trainingLink();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
