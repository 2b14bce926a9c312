/*
 * Builds the profile editor, the password editor, the timezone picker and the question about
 * discarding, and opens each through a coroutine that completes when its dialog closes. An
 * editor's save() checks the fields, locks the form and hands the API's task to finishSave(),
 * which puts the saved page into an optional shared with the opener and pops the dialog. The
 * opener reads that optional once the dialog has ended, so an empty one means that no save reached
 * it. Cancel goes through close(), which the flags m_saving and m_asking hold back.
 */
#include "app/native_account/native_account_api.h"
#include "app/native_account/screens/native_account_dialog.h"
#include "app/native_account/screens/native_account_dialogs.h"
#include "app/native_account/screens/native_account_screen_rules.h"
#include "app/native_account/screens/native_account_text_field.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace Rules = NativeAccountScreenRules;

namespace {

// Starts hidden, and a hidden widget takes no room in a layout, so the form shows no gap until
// showError() has a message.
QLabel *errorLine(QWidget *parent)
{
    CVTextStyle style = CV::body(parent);
    style.colour = kNativeAccountDanger;
    QLabel *line = style.label(QString(), parent);
    line->setObjectName(QStringLiteral("native-account-dialog-error"));
    line->hide();
    return line;
}

// No error clears the text and hides the line again, which save() uses to drop the message of an
// earlier attempt.
void showError(QLabel *line, const std::optional<QString> &error)
{
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
}

// Hands back two things: the column as the result and its layout through `layout`, for the caller
// to add rows to.
QWidget *formColumn(QWidget *parent, QVBoxLayout *&layout)
{
    auto *column = new QWidget(parent);
    layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return column;
}

// An editor of the account that asks before it throws away what was typed,
// and neither closes nor asks again while it saves or asks. A save hands the
// saved page to whoever opened it.
class AccountEditor : public QWidget
{
public:
    // `result` is shared with the opener because the opener reads it after the dialog has ended,
    // when this editor may already be gone.
    AccountEditor(std::shared_ptr<NativeAccountApi> api,
                  std::shared_ptr<std::optional<NativeAccountData>> result, QWidget *parent)
        : QWidget(parent)
        , m_api(std::move(api))
        , m_result(std::move(result))
    { }

protected:
    virtual bool dirty() const = 0;
    // An override has to set m_saving as well as lock its fields: the base class only reads the
    // flag, in close().
    virtual void setSaving(bool saving) = 0;

    // Ends the save `saving` runs on `api`, which it holds until then: the
    // saved page goes to the opener and the editor closes; a failure stays on
    // the editor with its message.
    static QCoro::Task<> finishSave(QPointer<AccountEditor> self,
                                    [[maybe_unused]] std::shared_ptr<NativeAccountApi> api,
                                    QCoro::Task<NativeAccountData> saving)
    {
        std::optional<QString> failure;
        std::optional<NativeAccountData> saved;
        try {
            saved = co_await std::move(saving);
        } catch (...) {
            // Turned into a message inside the handler, since std::current_exception() has nothing
            // to give once the handler is left.
            failure = Rules::failureMessage(std::current_exception());
        }
        // The editor can be destroyed while the save runs. Its result and error line are then out
        // of reach, and the outcome goes nowhere.
        if (!self)
            co_return;
        if (saved) {
            *self->m_result = std::move(saved);
            // The page is stored before the pop, because the opener reads it as soon as the dialog
            // completes. m_saving stays true from here on, so a late Cancel does nothing.
            Navigator::of(self)->maybePop(true);
            co_return;
        }
        // Only a failure unlocks the form; what was typed is still there for another try.
        self->setSaving(false);
        showError(self->m_error, failure);
    }

    // Pops at once when nothing was changed; otherwise closeOf() asks first. During a save or an
    // open question the call is ignored.
    void close()
    {
        if (m_saving || m_asking)
            return;
        if (!dirty()) {
            Navigator::of(this)->maybePop();
            return;
        }
        [[maybe_unused]] QCoro::Task<> asked = closeOf(QPointer<AccountEditor>(this));
    }

    std::shared_ptr<NativeAccountApi> m_api;
    std::shared_ptr<std::optional<NativeAccountData>> m_result;
    QLabel *m_error = nullptr;
    // Set by the editors in setSaving(). save() and close() both check it, so it has to be true
    // before the request starts.
    bool m_saving = false;

private:
    // Static and given a guarded pointer, as the editor may be destroyed while the question is
    // open.
    static QCoro::Task<> closeOf(QPointer<AccountEditor> self)
    {
        // Raised before the wait, so that a second Cancel does not open a second question.
        self->m_asking = true;
        const bool discard = co_await askNativeAccountDiscard(self);
        if (!self)
            co_return;
        // Lowered whatever the answer, so after "Keep editing" the next Cancel can ask again.
        self->m_asking = false;
        if (discard)
            Navigator::of(self)->maybePop();
    }

    bool m_asking = false;
};

// --- Profile editor -----------------------------------------------------------

class ProfileEditor : public AccountEditor
{
public:
    // Keeps the profile as it was on opening in m_data. The fields hold the edits, and dirty() and
    // save() work from the difference between the two.
    ProfileEditor(std::shared_ptr<NativeAccountApi> api, NativeAccountData data,
                  std::shared_ptr<std::optional<NativeAccountData>> result, QWidget *parent)
        : AccountEditor(std::move(api), std::move(result), parent)
        , m_data(std::move(data))
        , m_timezone(m_data.profile.timezone)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new NativeAccountDialog(QStringLiteral("Edit profile"),
                                          QStringLiteral("Save profile"), this);
        layout->addWidget(m_frame);
        QVBoxLayout *form = nullptr;
        QWidget *column = formColumn(m_frame, form);
        const NativeAccountProfile &profile = m_data.profile;
        m_first = required(QStringLiteral("First name"), profile.firstName, column);
        m_last = required(QStringLiteral("Last name"), profile.lastName, column);
        m_email = new NativeAccountTextField(QStringLiteral("Email"), profile.email, column);
        m_email->setCheck(&Rules::emailAddress);
        m_phone = new NativeAccountTextField(
            QStringLiteral("Phone number"), profile.phoneNumber, column,
            QStringLiteral("Include the country code, for example +61."));
        m_timezoneRow = new NativeAccountChoiceRow(QStringLiteral("Timezone"), m_timezone, column);
        m_timezoneRow->setObjectName(QStringLiteral("native-account-timezone"));
        connect(m_timezoneRow, &QAbstractButton::clicked, this, [this] { pickTimezone(); });
        for (NativeAccountTextField *field : {m_first, m_last, m_email, m_phone})
            form->addWidget(field);
        form->addWidget(m_timezoneRow);
        // Shown as a fact and not as a field: the username is not part of the change that save()
        // sends.
        form->addWidget(nativeAccountFact(QStringLiteral("Username"), profile.username, column));
        m_error = errorLine(column);
        form->addWidget(m_error);
        m_frame->setContent(column);
        m_frame->setOnCancel([this] { close(); });
        m_frame->setOnMain([this] { save(); });
        // Waits for the event loop, so that the focus is set after the form has been built. With
        // the field as the timer's context, the call is dropped if the field is deleted first.
        QTimer::singleShot(0, m_first->edit(), [edit = m_first->edit()] { edit->setFocus(); });
    }

private:
    static NativeAccountTextField *required(const QString &label, const QString &text,
                                            QWidget *parent)
    {
        auto *field = new NativeAccountTextField(label, text, parent);
        // The label is captured by value, because the check runs long after this call has
        // returned.
        field->setCheck(
            [label](const QString &value) { return Rules::requiredField(label, value); });
        return field;
    }

    bool dirty() const override
    {
        // Compares the text as typed, while save() trims it: "Ann " against "Ann" counts as a
        // change and brings up the question on closing.
        const NativeAccountProfile &profile = m_data.profile;
        return m_first->text() != profile.firstName || m_last->text() != profile.lastName
            || m_email->text() != profile.email || m_phone->text() != profile.phoneNumber
            || m_timezone != profile.timezone;
    }

    void setSaving(bool saving) override
    {
        m_saving = saving;
        m_frame->setBusy(saving);
        for (NativeAccountTextField *field : {m_first, m_last, m_email, m_phone})
            field->edit()->setEnabled(!saving);
        m_timezoneRow->setEnabled(!saving);
    }

    void save()
    {
        if (m_saving)
            return;
        bool valid = true;
        // The phone field is left out, as no check is set on it.
        for (NativeAccountTextField *field : {m_first, m_last, m_email})
            valid = field->validate() && valid;
        if (!valid)
            return;
        // Before the request, so that a second press of the main button finds m_saving set and
        // returns.
        setSaving(true);
        showError(m_error, std::nullopt);
        NativeAccountProfile::Change change;
        change.firstName = m_first->text().trimmed();
        change.lastName = m_last->text().trimmed();
        change.email = m_email->text().trimmed();
        change.phoneNumber = m_phone->text().trimmed();
        change.timezone = m_timezone;
        // Starts from the loaded profile and replaces just the five values the form edits.
        QCoro::Task<NativeAccountData> saving = m_api->saveProfile(m_data.profile.copyWith(change));
        // `this` becomes a guarded pointer here, so finishSave() can tell whether the editor is
        // still there.
        [[maybe_unused]] QCoro::Task<> finished = finishSave(this, m_api, std::move(saving));
    }

    void pickTimezone()
    {
        if (m_saving)
            return;
        [[maybe_unused]] QCoro::Task<> picking = pickOf(QPointer<ProfileEditor>(this));
    }

    // Guarded like closeOf(), since the editor may go while the picker is open. A picker closed
    // without a choice leaves the timezone as it was.
    static QCoro::Task<> pickOf(QPointer<ProfileEditor> self)
    {
        const std::optional<QString> picked = co_await showNativeAccountTimezonePicker(
            self, self->m_data.timezones, self->m_timezone);
        if (!self || !picked)
            co_return;
        // Only kept here and shown on the row; it reaches the account with the next save().
        self->m_timezone = *picked;
        self->m_timezoneRow->setValue(*picked);
    }

    // Has to stay declared before m_timezone, whose initialiser reads the profile out of it.
    NativeAccountData m_data;
    QString m_timezone;
    NativeAccountDialog *m_frame = nullptr;
    NativeAccountTextField *m_first = nullptr;
    NativeAccountTextField *m_last = nullptr;
    NativeAccountTextField *m_email = nullptr;
    NativeAccountTextField *m_phone = nullptr;
    NativeAccountChoiceRow *m_timezoneRow = nullptr;
};

// --- Password editor ----------------------------------------------------------

class PasswordEditor : public AccountEditor
{
public:
    PasswordEditor(std::shared_ptr<NativeAccountApi> api,
                   std::shared_ptr<std::optional<NativeAccountData>> result, QWidget *parent)
        : AccountEditor(std::move(api), std::move(result), parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_frame = new NativeAccountDialog(QStringLiteral("Change password"),
                                          QStringLiteral("Save password"), this);
        layout->addWidget(m_frame);
        QVBoxLayout *form = nullptr;
        QWidget *column = formColumn(m_frame, form);
        m_password = new NativeAccountTextField(QStringLiteral("New password"), {}, column,
                                                QStringLiteral("At least 8 characters"));
        m_password->edit()->setObjectName(QStringLiteral("native-account-new-password"));
        m_password->setCheck(&Rules::newPassword);
        m_repeated = new NativeAccountTextField(QStringLiteral("Confirm password"), {}, column);
        m_repeated->edit()->setObjectName(QStringLiteral("native-account-confirm-password"));
        // Reads the first password when the check runs, not when it is set up, so the comparison
        // uses what that field holds by then.
        m_repeated->setCheck([this](const QString &repeated) {
            return Rules::passwordConfirmation(m_password->text(), repeated);
        });
        m_show = new QCheckBox(QStringLiteral("Show password"), column);
        connect(m_show, &QCheckBox::toggled, this, [this](bool shown) { setShown(shown); });
        // Masks both fields from the start. The box begins unchecked, which sends no toggled
        // signal, so this has to be called by hand.
        setShown(false);
        form->addWidget(m_password);
        form->addWidget(m_repeated);
        form->addWidget(m_show);
        m_error = errorLine(column);
        form->addWidget(m_error);
        m_frame->setContent(column);
        m_frame->setOnCancel([this] { close(); });
        m_frame->setOnMain([this] { save(); });
        QTimer::singleShot(0, m_password->edit(),
                           [edit = m_password->edit()] { edit->setFocus(); });
    }

    // Runs before QWidget's destructor deletes the child widgets, so both fields can still be
    // reached here.
    ~PasswordEditor() override
    {
        // No copy of a password outlives the dialog in its fields.
        m_password->edit()->clear();
        m_repeated->edit()->clear();
    }

private:
    // Switches both fields together, so one box governs the two.
    void setShown(bool shown)
    {
        const auto mode = shown ? QLineEdit::Normal : QLineEdit::Password;
        m_password->edit()->setEchoMode(mode);
        m_repeated->edit()->setEchoMode(mode);
    }

    void setSaving(bool saving) override
    {
        m_saving = saving;
        m_frame->setBusy(saving);
        m_password->edit()->setEnabled(!saving);
        m_repeated->edit()->setEnabled(!saving);
        m_show->setEnabled(!saving);
    }

    bool dirty() const override
    {
        // There is no earlier value to compare with, so text in either field counts as unsaved.
        return !m_password->text().isEmpty() || !m_repeated->text().isEmpty();
    }

    void save()
    {
        if (m_saving)
            return;
        // Kept in a variable so that the second field is checked as well when the first one fails.
        const bool valid = m_password->validate();
        if (!m_repeated->validate() || !valid)
            return;
        setSaving(true);
        showError(m_error, std::nullopt);
        // Passed on exactly as typed: unlike the profile's fields, a password is not trimmed,
        // since a space can be part of it.
        QCoro::Task<NativeAccountData> saving
            = m_api->changePassword(m_password->text(), m_repeated->text());
        [[maybe_unused]] QCoro::Task<> finished = finishSave(this, m_api, std::move(saving));
    }

    NativeAccountDialog *m_frame = nullptr;
    NativeAccountTextField *m_password = nullptr;
    NativeAccountTextField *m_repeated = nullptr;
    QCheckBox *m_show = nullptr;
};

// --- Time-zone picker ---------------------------------------------------------

QIcon checkMark(const QColor &colour)
{
    QPixmap pixmap(QSize(20, 20));
    // A new pixmap's contents are undefined, so it is cleared before the mark is painted over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 20, 20), QStringLiteral("check"), colour, 20);
    return QIcon(pixmap);
}

QWidget *timezonePicker(QWidget *parent, const QStringList &timezones, const QString &chosen)
{
    auto *picker = new QWidget(parent);
    // Worked out once, from the window's height on opening: a window 1000 high gives 700 - 48 =
    // 652. A later resize of the window does not change it.
    if (QWidget *window = parent->window())
        picker->setFixedHeight(int(window->height() * 0.7) - 48);
    auto *layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(CV::heading(parent).label(QStringLiteral("Timezone"), picker), 1);
    auto *close = new CVIconButton(QStringLiteral("close"), QStringLiteral("Close"), QSize(32, 32),
                                   20, picker);
    close->setColour(CV::ink(parent));
    // Pops without a value, which the opener reads as no choice.
    QObject::connect(close, &QAbstractButton::clicked, picker,
                     [picker] { Navigator::of(picker)->maybePop(); });
    header->addWidget(close);
    layout->addLayout(header);
    auto *search = new QLineEdit(picker);
    search->setObjectName(QStringLiteral("native-account-timezone-search"));
    search->setPlaceholderText(QStringLiteral("Search timezones"));
    search->setAccessibleName(QStringLiteral("Search timezones"));
    search->setClearButtonEnabled(true);
    layout->addWidget(search);
    auto *list = new QListWidget(picker);
    list->setObjectName(QStringLiteral("native-account-timezones"));
    list->setFrameShape(QFrame::NoFrame);
    layout->addWidget(list, 1);
    const QIcon check = checkMark(CV::accent(parent));
    // Captures by value, as the connection below goes on using it after this function has
    // returned. Each call rebuilds the whole list and puts the mark back on the current choice if
    // it is among the matches.
    const auto fill = [list, timezones, chosen, check](const QString &text) {
        list->clear();
        // The search text is lowered here, so the matching rule receives it in lower case.
        for (const QString &timezone : Rules::matchingTimezones(timezones, text.toLower())) {
            auto *item = new QListWidgetItem(timezone, list);
            if (timezone == chosen)
                item->setIcon(check);
        }
    };
    // Fills the list before anything is typed, as textChanged comes only with the first edit.
    fill({});
    QObject::connect(search, &QLineEdit::textChanged, list, fill);
    // The item's text is itself the value handed back, so changing how a timezone is displayed
    // would change what gets saved.
    QObject::connect(list, &QListWidget::itemClicked, list, [list](QListWidgetItem *item) {
        Navigator::of(list)->maybePop(item->text());
    });
    QTimer::singleShot(0, search, [search] { search->setFocus(); });
    return picker;
}

} // namespace

QCoro::Task<std::optional<NativeAccountData>>
showNativeAccountProfileEditor(QWidget *context, std::shared_ptr<NativeAccountApi> api,
                               NativeAccountData data)
{
    // Shared by this coroutine and the editor, so it outlives the dialog whichever of them ends
    // first.
    auto result = std::make_shared<std::optional<NativeAccountData>>();
    const CVBuilder build = [api, data, result](QWidget *parent) -> QWidget * {
        return new ProfileEditor(api, data, result, parent);
    };
    QCoro::Task<QVariant> dialog = showNativeAccountDialog(context, build);
    // The dialog's own value is ignored: whether a save went through is told by `result`, which is
    // filled before the pop.
    co_await std::move(dialog);
    std::optional<NativeAccountData> saved = *result;
    co_return saved;
}

QCoro::Task<std::optional<NativeAccountData>>
showNativeAccountPasswordEditor(QWidget *context, std::shared_ptr<NativeAccountApi> api)
{
    // Stays empty when the editor is cancelled, so the caller gets a page only after a password
    // change that succeeded.
    auto result = std::make_shared<std::optional<NativeAccountData>>();
    const CVBuilder build = [api, result](QWidget *parent) -> QWidget * {
        return new PasswordEditor(api, result, parent);
    };
    QCoro::Task<QVariant> dialog = showNativeAccountDialog(context, build);
    co_await std::move(dialog);
    std::optional<NativeAccountData> saved = *result;
    co_return saved;
}

QCoro::Task<std::optional<QString>>
showNativeAccountTimezonePicker(QWidget *context, QStringList timezones, QString chosen)
{
    const CVBuilder build = [timezones, chosen](QWidget *parent) {
        return timezonePicker(parent, timezones, chosen);
    };
    QCoro::Task<QVariant> dialog
        = showCVDialog(context, build, CVDialogOptions {.dismissible = true, .maximumWidth = 500});
    const QVariant picked = co_await std::move(dialog);
    // An invalid value means that the picker closed without a choice; a click on an item pops with
    // a string, which is valid.
    if (!picked.isValid())
        co_return std::nullopt;
    co_return picked.toString();
}

// True means that the edits may go: closeOf() pops the editor on true and leaves it open on false.
QCoro::Task<bool> askNativeAccountDiscard(QWidget *context)
{
    CVConfirmation question;
    question.title = QStringLiteral("Discard changes?");
    question.message = QStringLiteral("Your changes have not been saved.");
    question.confirmLabel = QStringLiteral("Discard");
    question.confirmKey = QStringLiteral("native-account-discard");
    question.cancelLabel = QStringLiteral("Keep editing");
    QCoro::Task<bool> asked = showCVConfirmDialog(context, question);
    const bool discard = co_await std::move(asked);
    co_return discard;
}
