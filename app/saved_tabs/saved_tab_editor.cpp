/*
 * Edits the name and address of one saved tab, or makes a new one. The save handler checks both
 * fields through SavedTabsDialogRules, writes the finished entry into a result shared with the
 * coroutine, and closes the dialog. A failed check keeps it open, and closing without saving
 * returns none. The caller's entry is never changed, as the work is done on copies.
 */
#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_form_field.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

QCoro::Task<std::optional<SavedTabEntry>>
showSavedTabEditor(QWidget *context, std::optional<SavedTabEntry> entry, QUrl origin)
{
    auto result = std::make_shared<std::optional<SavedTabEntry>>();
    const CVBuilder build = [result, entry, origin](QWidget *parent) {
        const QString title
            = entry ? QStringLiteral("Edit saved tab") : QStringLiteral("Add saved tab");
        auto *frame = new SavedTabsDialogFrame(title, 500, parent);
        auto *layout = new QVBoxLayout(frame->body());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *name = new SavedTabsFormField(QStringLiteral("Tab name"),
                                            entry ? entry->title : QString(), 200, frame->body());
        // A new page starts at the root of the platform, whatever path `origin` has: /a/b becomes
        // /.
        const QString address = entry
            ? entry->url.toString(QUrl::FullyEncoded)
            : origin.resolved(QUrl(QStringLiteral("/"))).toString(QUrl::FullyEncoded);
        auto *url = new SavedTabsFormField(QStringLiteral("Page address"), address,
                                           SavedTabEntry::kMaxUrl, frame->body());
        url->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        layout->addWidget(name);
        layout->addWidget(url);
        // Points into the builder's captured copy and is used only while building. Null, for a new
        // page, gives the label "You".
        const SavedTabEntry *owner = entry ? &*entry : nullptr;
        layout->addWidget(CV::small(parent).label(
            QStringLiteral("Opens as ") + SavedTabsDialogRules::userLabel(owner), frame->body()));
        const auto save = [frame, name, url, result, entry, origin] {
            // Both fields are checked before the handler decides, so two mistakes show together.
            // Passing none to setError() clears the message of an earlier try.
            name->setError(SavedTabsDialogRules::requiredName(name->text()));
            const std::optional<QUrl> page = SavedTabsDialogRules::pageAddress(url->text(), origin);
            url->setError(page ? std::nullopt
                               : std::optional(QStringLiteral(
                                   "Enter a reusable page address on this platform.")));
            if (name->error() || !page)
                return;
            // Starting from the old entry keeps its id, target user, user name and colour. A new
            // one has no target user and needs a fresh id.
            SavedTabEntry made = entry.value_or(SavedTabEntry());
            if (!entry)
                made.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            made.title = name->text().trimmed();
            made.url = *page;
            *result = made;
            // Comes after the result is stored, because the waiting coroutine reads it once the
            // dialog is closed.
            Navigator::of(frame)->maybePop(true);
        };
        frame->setOnSave(save);
        QObject::connect(name->edit(), &QLineEdit::returnPressed, frame, save);
        QObject::connect(url->edit(), &QLineEdit::returnPressed, frame, save);
        QTimer::singleShot(0, name->edit(), [edit = name->edit()] { edit->setFocus(); });
        return frame;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    std::optional<SavedTabEntry> chosen = *result;
    co_return chosen;
}
