/*
 * Lets the user name a set of captured tabs and edit its entries before saving. The rows widget
 * holds the working copy of the entries, and each edit button opens the single-tab editor and puts
 * its result back into that copy. Saving builds the set from the current rows and stores it in a
 * result shared with the waiting coroutine, then closes the dialog. If nothing was stored, the
 * caller gets none.
 */
#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_form_field.h"
#include "app/saved_tabs/saved_tabs_icon.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The dialog's changing part: the entries, each row with its edit button.
class SaveTabsRows : public QWidget
{
public:
    SaveTabsRows(QList<SavedTabEntry> entries, QUrl origin, QWidget *parent)
        : QWidget(parent)
        , m_entries(std::move(entries))
        , m_origin(std::move(origin))
    {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(6);
        rebuild();
    }

    const QList<SavedTabEntry> &entries() const { return m_entries; }

private:
    // Deletes and recreates all rows, including the edit button that was clicked, so it must not
    // run directly inside that button's signal; editEntry() calls it after awaiting the editor.
    void rebuild()
    {
        // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch
        // has no widget, and deleting null does nothing.
        while (QLayoutItem *item = m_layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_layout->addWidget(row(int(i)));
        // Takes the spare height, so a few rows stay together at the top.
        m_layout->addStretch(1);
    }

    QWidget *row(int index)
    {
        const SavedTabEntry &entry = m_entries[index];
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("save-tab-row-") + entry.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(10);
        line->addWidget(new SavedTabsIcon(QStringLiteral("tab"), savedTabColour(entry), 22, row), 0,
                        Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = CV::body(this).label(entry.title, row);
        title->setWordWrap(false);
        // Lets a long title be cut off instead of forcing the row to its full text width.
        title->setMinimumWidth(1);
        texts->addWidget(title);
        QLabel *where
            = CV::small(this).label(SavedTabsDialogRules::userLabel(&entry) + QStringLiteral(" · ")
                                        + entry.url.toString(QUrl::FullyEncoded),
                                    row);
        where->setMaximumHeight(where->fontMetrics().lineSpacing() * 2 + 2);
        where->setMinimumWidth(1);
        texts->addWidget(where);
        line->addLayout(texts, 1);
        auto *edit = new CVIconButton(QStringLiteral("edit"), QStringLiteral("Edit ") + entry.title,
                                      QSize(32, 32), 18, row);
        edit->setColour(CV::muted(this));
        // The index stays right because entries are replaced in place, never moved or removed.
        // Dropping the task at the end of the handler does not stop the coroutine, which QCoro
        // starts at once and lets run on.
        QObject::connect(edit, &QAbstractButton::clicked, this, [this, index] {
            [[maybe_unused]] QCoro::Task<void> editing = editEntry(index);
        });
        line->addWidget(edit, 0, Qt::AlignTop);
        return row;
    }

    QCoro::Task<void> editEntry(int index)
    {
        // The rows can be destroyed while the editor is open, so `self` must be tested before
        // members are touched again.
        QPointer<SaveTabsRows> self = this;
        QCoro::Task<std::optional<SavedTabEntry>> editor
            = showSavedTabEditor(this, m_entries.value(index), m_origin);
        const std::optional<SavedTabEntry> edited = co_await std::move(editor);
        if (!self || !edited || index >= self->m_entries.size())
            co_return;
        // The editor keeps the entry's id, so the active entry id given to the dialog still
        // matches after an edit.
        self->m_entries[index] = *edited;
        self->rebuild();
    }

    QList<SavedTabEntry> m_entries;
    QUrl m_origin;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace

QCoro::Task<std::optional<SavedTabSet>>
showSaveTabsDialog(QWidget *context, std::optional<QString> activeEntryId, bool single,
                   QList<SavedTabEntry> entries, QUrl origin, QString leftOut)
{
    // Shared by this coroutine and the save handler. It starts empty, which is what cancelling or
    // dismissing the dialog returns.
    auto result = std::make_shared<std::optional<SavedTabSet>>();
    // Captures by value, so the builder and its handlers own copies and do not depend on the
    // coroutine's parameters.
    const CVBuilder build = [=](QWidget *parent) {
        const QString title
            = single ? QStringLiteral("Save tab") : QStringLiteral("Save current tabs");
        auto *frame = new SavedTabsDialogFrame(title, 560, parent);
        auto *layout = new QVBoxLayout(frame->body());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        const QString firstName
            = single && !entries.isEmpty() ? entries.first().title : QStringLiteral("Saved tabs");
        // One page saved is a tab to the user, not a set.
        auto *name = new SavedTabsFormField(single ? QStringLiteral("Tab name")
                                                   : QStringLiteral("Set name"),
                                            firstName, 100, frame->body());
        layout->addWidget(name);
        if (!leftOut.isEmpty()) {
            QLabel *note = CV::small(frame).label(leftOut, frame->body());
            note->setObjectName(QStringLiteral("save-tabs-left-out"));
            note->setWordWrap(true);
            layout->addWidget(note);
        }
        auto *scroll = new QScrollArea(frame->body());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *rows = new SaveTabsRows(entries, origin, scroll);
        scroll->setWidget(rows);
        // The rows sit on the dialog's own surface.
        scroll->viewport()->setAutoFillBackground(false);
        // Has to follow setWidget(), which turns the widget's background filling on.
        rows->setAutoFillBackground(false);
        // Grows with the number of rows up to the limit: 2 entries give 120, while 7 would give
        // 400 and are held at 360, beyond which the list scrolls.
        scroll->setMinimumHeight(std::min<int>(360, 56 * int(entries.size()) + 8));
        scroll->setMaximumHeight(360);
        layout->addWidget(scroll);
        // Reads the rows when it runs, so edits made in the meantime are included. A blank name
        // shows its error and leaves the dialog open.
        const auto save = [frame, name, rows, result, activeEntryId] {
            name->setError(SavedTabsDialogRules::requiredName(name->text()));
            if (name->error() || rows->entries().isEmpty())
                return;
            *result = SavedTabsDialogRules::newSet(name->text(), rows->entries(), activeEntryId);
            // The set must be stored before this, since closing lets the coroutine go on to read
            // it; the popped `true` is not looked at.
            Navigator::of(frame)->maybePop(true);
        };
        // Without entries the frame gets no save handler. Return still calls `save`, which then
        // stops at its own empty check.
        if (!entries.isEmpty())
            frame->setOnSave(save);
        QObject::connect(name->edit(), &QLineEdit::returnPressed, frame, save);
        // Delayed to the next event loop pass, so that the dialog can be set up first. Selecting
        // the suggested name lets typing replace it; the field as context cancels the call if it
        // is destroyed.
        QTimer::singleShot(0, name->edit(), [edit = name->edit()] {
            edit->setFocus();
            edit->selectAll();
        });
        return frame;
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    co_await std::move(dialog);
    std::optional<SavedTabSet> chosen = *result;
    co_return chosen;
}
