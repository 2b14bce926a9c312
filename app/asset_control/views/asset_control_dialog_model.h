#pragma once

#include "app/asset_control/views/asset_control_editor_visibility.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AssetControlException;
class NativeAssetControlApi;

// What the editor's and the bulk dialog's models share: they follow the
// owner's visibility, show their draft only once the account was verified
// again, and drop it at once when the session ends or the owner closes.
// Late results are dropped by a load and a reveal generation.
class AssetControlDialogModel : public QObject
{
    Q_OBJECT

public:
    using SessionError = std::function<void(const AssetControlException &)>;

    ~AssetControlDialogModel() override;

    bool loading() const { return m_loading; }
    bool revealed() const { return m_revealed; }
    bool verifying() const { return m_verifying; }
    bool closed() const { return m_closed; }
    bool active() const;
    // True only while the draft is revealed.
    ValueNotifier<bool> &unlocked() { return m_unlocked; }

    // Verifies the account again and shows the draft.
    virtual QCoro::Task<void> reveal() = 0;
    // The owner or the session ended the dialog: the draft is dropped.
    void forceClose();

Q_SIGNALS:
    void changed();
    // The owner or the session ended the dialog: remove its routes.
    void forcedClose();

protected:
    AssetControlDialogModel(NativeAssetControlApi *client,
                            AssetControlEditorVisibilityNotifier *visibility,
                            SessionError onSessionError, QObject *parent);

    // Starts a load; the results of an earlier one no longer count.
    quint64 _startLoad();
    // True while the load of `generation` still counts.
    static bool _loadCurrent(const AssetControlDialogModel *self, quint64 generation);
    // The first half of a reveal: true when the account was verified again
    // and nothing overtook the reveal, so that the draft may show.
    static QCoro::Task<bool> _verify(QPointer<AssetControlDialogModel> self);
    // Shows the draft.
    void _show();
    // What a failed request says, or nothing when the session ended: the
    // dialog is then closed and the owner told.
    std::optional<QString> _failureMessage(std::exception_ptr failure, const QString &fallback);
    // The same for a failed verification of the account.
    std::optional<QString> _verificationFailure(std::exception_ptr failure);
    void _sessionError(const AssetControlException &error);

    NativeAssetControlApi *m_client;
    bool m_loading = true;
    bool m_revealed = false;
    bool m_verifying = true;
    bool m_closed = false;
    quint64 m_loadGeneration = 0;

private:
    // A reveal starts verifying.
    virtual void _verificationStarted() { }
    // The account could not be verified, for `message`.
    virtual void _verificationFailed(const QString &message) = 0;
    // Drops the draft and what was loaded for it.
    virtual void _dropDraft() = 0;
    void _visibilityChanged();

    QPointer<AssetControlEditorVisibilityNotifier> m_visibility;
    SessionError m_onSessionError;
    ValueNotifier<bool> m_unlocked {false};
    quint64 m_revealGeneration = 0;
};
