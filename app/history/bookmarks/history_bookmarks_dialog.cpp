/*
 * Shows an asset's bookmarks and records what the user picks. Clicking a row or the add button
 * stores the choice and closes the dialog, and the opener reads it afterwards. Edit and delete
 * leave the dialog open and only emit signals; whoever handles them passes the new list to
 * setBookmarks, which rebuilds the rows. Nothing here reads or writes the store.
 */
#include "app/history/bookmarks/history_bookmarks_dialog.h"

#include "app/history/controls/history_dialog_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/controls/history_time_format.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kContentSize(480, 360);

// A row that closes the dialog with its bookmark when clicked anywhere but
// on its buttons.
class BookmarkRow : public QFrame
{
public:
    BookmarkRow(std::function<void()> onClick, QWidget *parent)
        : QFrame(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // A plain frame takes no keyboard focus, and without it keyPressEvent would not see the
        // keys.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acting on the release lets the user back out: press on the row, drag off it, let go, and
        // nothing is chosen. The row's buttons are widgets of their own and handle their own
        // clicks.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Space) {
            // The key is not passed on, so Return opens this row's bookmark and does not reach the
            // dialog's default button. The keypad's Enter is a separate key and needs its own test
            // above.
            m_onClick();
            return;
        }
        // Other keys must go on to the dialog, or Escape would no longer close it from a focused
        // row.
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_onClick;
};

QToolButton *rowButton(const QString &icon, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(historyIcon(icon, Qt::white, 18));
    button->setToolTip(text);
    // The button shows only an icon, so a screen reader needs this name.
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

HistoryBookmarksDialog::HistoryBookmarksDialog(QList<HistoryBookmark> bookmarks, bool canAdd,
                                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"history-bookmarks-dialog"_s);
    setWindowTitle(u"History bookmarks"_s);
    historyDialogLook(this, true);
    auto *content = new QWidget;
    content->setFixedSize(kContentSize);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(u"History bookmarks"_s, content);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addWidget(
        new QLabel(u"Saved on this computer for your account and this client."_s, content));

    // The order of the pages matters: setBookmarks picks page 0 for the empty text and page 1 for
    // the list.
    m_states = new QStackedWidget(content);
    auto *empty = new QLabel(u"No bookmarks for this asset yet."_s, m_states);
    empty->setObjectName(u"history-bookmarks-empty"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_states->addWidget(empty);
    auto *scroll = new QScrollArea(m_states);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    scroll->setWidget(m_list);
    m_states->addWidget(scroll);
    column->addWidget(m_states, 1);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"Close"_s, QDialogButtonBox::RejectRole);
    QPushButton *add = buttons->addButton(u"Bookmark current time"_s, QDialogButtonBox::AcceptRole);
    add->setObjectName(u"history-bookmarks-add"_s);
    add->setIcon(historyIcon(u"bookmark_add"_s, Qt::white, 18));
    // Settled when the dialog opens. Without a current time the button is disabled and is not the
    // default either.
    add->setEnabled(canAdd);
    add->setDefault(canAdd);
    connect(add, &QPushButton::clicked, this, &HistoryBookmarksDialog::chooseAdd);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(content);
    layout->addWidget(buttons);
    // Comes last because it needs the page stack and the row layout built above.
    setBookmarks(bookmarks);
}

// Replaces the whole list, at first and after an edit or delete. Rows keep the order of the given
// list; nothing is sorted here.
void HistoryBookmarksDialog::setBookmarks(const QList<HistoryBookmark> &bookmarks)
{
    m_bookmarks = bookmarks;
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Deferred, because this can run while a click on one of these very rows is still being
        // handled. The stretch at the end has no widget, so only its layout item goes.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt hands the item over to the caller, and deleting it does not delete the widget.
        delete item;
    }
    for (const HistoryBookmark &bookmark : m_bookmarks)
        m_rows->addWidget(row(bookmark));
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    m_rows->addStretch();
    m_states->setCurrentIndex(m_bookmarks.isEmpty() ? 0 : 1);
}

QWidget *HistoryBookmarksDialog::row(const HistoryBookmark &bookmark)
{
    // The handlers of a row hold their own copy of the bookmark, so they do not depend on
    // m_bookmarks, which the next setBookmarks replaces.
    auto *frame = new BookmarkRow([this, bookmark] { choose(bookmark); }, m_list);
    frame->setObjectName(u"history-bookmark-"_s + bookmark.id());
    frame->setAccessibleName(bookmark.title());
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(8, 6, 4, 6);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(bookmark.title(), frame);
    // Titles and notes are typed by the user; as plain text a title such as "<b>Gate</b>" appears
    // just as it was entered.
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    texts->addWidget(title);
    QString detail = HistoryTimeFormat::_formatDateTime(bookmark.time());
    // An empty note adds no line break, so such a row shows the time alone under its title.
    if (!bookmark.note().isEmpty())
        detail += u'\n' + bookmark.note();
    auto *subtitle = new QLabel(detail, frame);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    QToolButton *edit = rowButton(u"edit"_s, u"Edit bookmark"_s, frame);
    edit->setObjectName(u"history-bookmark-edit-"_s + bookmark.id());
    connect(edit, &QToolButton::clicked, this,
            [this, bookmark] { Q_EMIT editRequested(bookmark); });
    line->addWidget(edit);
    QToolButton *remove = rowButton(u"delete"_s, u"Delete bookmark"_s, frame);
    remove->setObjectName(u"history-bookmark-delete-"_s + bookmark.id());
    connect(remove, &QToolButton::clicked, this,
            [this, bookmark] { Q_EMIT deleteRequested(bookmark); });
    line->addWidget(remove);
    return frame;
}

// The two choices exclude each other, so each handler clears the other's. They are set before
// accept, since the opener reads them once the dialog has finished.
void HistoryBookmarksDialog::choose(const HistoryBookmark &bookmark)
{
    m_chosen = bookmark;
    m_add = false;
    accept();
}

void HistoryBookmarksDialog::chooseAdd()
{
    m_chosen.reset();
    m_add = true;
    accept();
}
