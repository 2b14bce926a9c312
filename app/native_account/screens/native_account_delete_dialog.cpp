/*
 * Runs the account deletion dialog and reports how it ended. One widget puts an identity step,
 * then a confirmation step, into a shared NativeAccountDialog frame, and gives the frame's main
 * button an action once the rules accept the typed word and the check box. Pressing it locks the
 * inputs and starts a static coroutine that awaits the before-delete callback and then the API
 * call, holding its own copies so that it can outlive the widget. The value popped from the
 * navigator (true, false or none) becomes the result of the function at the end.
 */
#include "app/native_account/native_account_api.h"
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_dialogs.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/widgets/cv.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace Rules = NativeAccountScreenRules;

namespace {

// Shown when the before-delete callback answers false; no deletion request is sent in that case.
const QString kWaiting = QStringLiteral(
    "Finish uploading this device\u2019s saved pre-starts before deleting your account.");

// Whose account goes, then what going means and the typed confirmation.
class DeleteAccountDialog : public QWidget
{
public:
    DeleteAccountDialog(std::shared_ptr<NativeAccountApi> api, NativeAccountDeletion deletion,
                        NativeAccountBeforeDelete beforeDelete, QWidget *parent)
        : QWidget(parent)
        , m_api(std::move(api))
        , m_deletion(std::move(deletion))
        , m_beforeDelete(std::move(beforeDelete))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new NativeAccountDialog(QStringLiteral("Is this your account?"),
                                          QStringLiteral("Continue"), this);
        layout->addWidget(m_frame);
        // Cancel pops false while Escape below pops no value, which is how the caller tells the
        // two apart.
        m_frame->setOnCancel([this] {
            if (!m_deleting)
                Navigator::of(this)->maybePop(false);
        });
        m_frame->setOnBack([this] {
            // A busy frame silences its buttons but still passes Escape on, so this test is what
            // keeps the dialog open until the request has ended.
            if (!m_deleting)
                Navigator::of(this)->maybePop();
        });
        // The main button moves on to the second step at first; updateMain() later replaces this
        // action with the deletion.
        m_frame->setOnMain([this] { confirmStep(); });
        m_frame->setContent(identityStep());
    }

private:
    QWidget *identityStep()
    {
        auto *step = new QWidget(m_frame);
        auto *layout = new QVBoxLayout(step);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        const CVTextStyle body = CV::body(m_frame);
        layout->addWidget(
            body.label(QStringLiteral("You are about to permanently delete this account:"), step));
        // The rows come straight from the deletion data, in its order; an empty list leaves just
        // the two sentences around it.
        for (const NativeAccountDetail &detail : m_deletion.identity)
            layout->addWidget(nativeAccountFact(detail.label, detail.value, step));
        layout->addWidget(
            body.label(QStringLiteral("If these details are not yours, close this window."), step));
        return step;
    }

    // Creates the widgets that ready(), setDeleting() and setError() work on, so those may run
    // only after this step has been built.
    QWidget *confirmationStep()
    {
        auto *step = new QWidget(m_frame);
        auto *layout = new QVBoxLayout(step);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        CVTextStyle bold = CV::body(m_frame);
        bold.weight = 700;
        layout->addWidget(bold.label(
            QStringLiteral("This cannot be undone. Your account cannot be restored."), step));
        CVTextStyle disclosure = CV::body(m_frame);
        disclosure.colour = CV::ink(m_frame);
        disclosure.size = 16;
        disclosure.weight = 600;
        for (const NativeAccountDisclosure &item : m_deletion.disclosures) {
            layout->addWidget(disclosure.label(item.title, step));
            layout->addWidget(CV::body(m_frame).label(item.body, step));
        }
        CVTextStyle danger = CV::body(m_frame);
        danger.colour = kNativeAccountDanger;
        for (const QString &warning : m_deletion.warnings)
            layout->addWidget(danger.label(warning, step));
        // Without a pending label there is no check box: m_acknowledge stays null and the
        // acknowledgement counts as false everywhere below.
        if (m_deletion.pendingLabel) {
            m_acknowledge = new QCheckBox(*m_deletion.pendingLabel, step);
            m_acknowledge->setObjectName(QStringLiteral("native-account-delete-acknowledge"));
            connect(m_acknowledge, &QCheckBox::toggled, this, [this] { updateMain(); });
            layout->addWidget(m_acknowledge);
        }
        layout->addWidget(CV::small(m_frame).label(QStringLiteral("Type ") + m_deletion.confirmWord
                                                       + QStringLiteral(" to confirm"),
                                                   step));
        m_confirmation = new QLineEdit(step);
        m_confirmation->setObjectName(QStringLiteral("native-account-delete-confirm"));
        m_confirmation->setAccessibleName(QStringLiteral("Type ") + m_deletion.confirmWord
                                          + QStringLiteral(" to confirm"));
        m_confirmation->setMinimumHeight(34);
        connect(m_confirmation, &QLineEdit::textChanged, this, [this] { updateMain(); });
        layout->addWidget(m_confirmation);
        // Kept hidden while there is no error, so it takes no room in the layout until setError()
        // fills it.
        m_error = danger.label(QString(), step);
        m_error->setObjectName(QStringLiteral("native-account-dialog-error"));
        m_error->hide();
        layout->addWidget(m_error);
        return step;
    }

    // Setting the content deletes the identity step and creates the line edit, so it has to come
    // before the focus and updateMain(). That last call also takes away the first step's action,
    // which would otherwise build this step again on the next press.
    void confirmStep()
    {
        m_frame->setTitle(QStringLiteral("Confirm account deletion"));
        m_frame->setActionLabel(QStringLiteral("Delete my account"));
        m_frame->setDestructive(true);
        m_frame->setContent(confirmationStep());
        m_confirmation->setFocus();
        updateMain();
    }

    // Reads the widgets afresh on each call instead of keeping a flag, so the answer always
    // matches what is on screen.
    bool ready() const
    {
        return Rules::deletionReady(m_deletion, m_confirmation->text(),
                                    m_acknowledge && m_acknowledge->isChecked());
    }

    // Runs on every edit and every toggle. An empty function disables the main button, so the
    // deletion cannot be pressed before the rules accept the input.
    void updateMain()
    {
        m_frame->setOnMain(ready() ? std::function<void()>([this] { remove(); })
                                   : std::function<void()>());
    }

    // Locks the inputs along with the frame, so what the user sees stays what was sent. The flag
    // also holds back Cancel and Escape.
    void setDeleting(bool deleting)
    {
        m_deleting = deleting;
        m_frame->setBusy(deleting);
        m_confirmation->setEnabled(!deleting);
        if (m_acknowledge)
            m_acknowledge->setEnabled(!deleting);
    }

    // No value clears the text and hides the line, which is how a new attempt removes the message
    // of the last one.
    void setError(const std::optional<QString> &error)
    {
        m_error->setText(error.value_or(QString()));
        m_error->setVisible(error.has_value());
    }

    void remove()
    {
        // Checked again at the press, so a second call during a deletion, or one with input that
        // no longer qualifies, sends nothing.
        if (m_deleting || !ready())
            return;
        // Must come before the coroutine starts: it runs at once up to its first wait, and its end
        // undoes this state.
        setDeleting(true);
        setError(std::nullopt);
        // Dropping the task does not stop the coroutine, which runs on by itself. The inputs are
        // read here, while the widgets surely exist.
        [[maybe_unused]] QCoro::Task<> deleting = removeOf(
            QPointer<DeleteAccountDialog>(this), m_api, m_beforeDelete,
            m_acknowledge && m_acknowledge->isChecked(), m_confirmation->text().trimmed());
    }

    // Static and with parameters by value, so the coroutine owns the API, the callback and the
    // typed word, and reaches the dialog only through a pointer that turns null when the dialog is
    // destroyed.
    static QCoro::Task<> removeOf(QPointer<DeleteAccountDialog> self,
                                  std::shared_ptr<NativeAccountApi> api,
                                  NativeAccountBeforeDelete beforeDelete, bool acknowledged,
                                  QString confirmation)
    {
        std::optional<QString> failure;
        try {
            const bool mayDelete = co_await beforeDelete();
            if (!mayDelete)
                failure = kWaiting;
            else
                co_await api->deleteAccount(acknowledged, std::move(confirmation));
        } catch (...) {
            // An exception from the callback or from the request ends up here, so both are shown
            // as a message in the dialog.
            failure = Rules::failureMessage(std::current_exception());
        }
        // The dialog may have gone during either wait. The request has then run its course, but
        // nobody is left to tell.
        if (!self)
            co_return;
        // The deleting flag stays set on success, so neither Cancel nor Escape can pop a second
        // time after this one.
        if (!failure) {
            Navigator::of(self)->maybePop(true);
            co_return;
        }
        // Unlocks the inputs with the typed word still in place, so the user can try again at
        // once.
        self->setDeleting(false);
        self->setError(failure);
    }

    std::shared_ptr<NativeAccountApi> m_api;
    NativeAccountDeletion m_deletion;
    NativeAccountBeforeDelete m_beforeDelete;
    NativeAccountDialog *m_frame = nullptr;
    // Both are null during the identity step; the check box stays null afterwards when there is
    // nothing pending to acknowledge.
    QPointer<QCheckBox> m_acknowledge;
    QPointer<QLineEdit> m_confirmation;
    QLabel *m_error = nullptr;
    bool m_deleting = false;
};

} // namespace

// Cancel pops false, a valid value, and gives false; Escape pops nothing, an invalid one, and
// gives none. Testing validity first matters, because toBool() would turn both into false.
QCoro::Task<std::optional<bool>>
showNativeAccountDeleteDialog(QWidget *context, std::shared_ptr<NativeAccountApi> api,
                              NativeAccountDeletion deletion,
                              NativeAccountBeforeDelete beforeDelete)
{
    const CVBuilder build = [api, deletion, beforeDelete](QWidget *parent) -> QWidget * {
        return new DeleteAccountDialog(api, deletion, beforeDelete, parent);
    };
    QCoro::Task<QVariant> dialog = showNativeAccountDialog(context, build);
    const QVariant closed = co_await std::move(dialog);
    if (!closed.isValid())
        co_return std::nullopt;
    co_return closed.toBool();
}
