/*
 * Lets the user name and annotate one moment of an asset's history. The form holds the asset, the
 * moment and the rules without any widget, while the dialog shows the form's texts and passes what
 * was typed to submit on Save. A successful submit is stored in the dialog before it closes, and
 * showHistoryBookmarkEditor, waiting for that close, reads it from there. The moment is given at
 * construction and cannot be edited.
 */
#include "app/history/bookmarks/history_bookmark_editor.h"

#include "app/history/controls/history_dialog_look.h"
#include "app/history/controls/history_time_format.h"
#include "toolkit/widgets/dialogs.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

// Both limits count UTF-16 units, as QString::size does, so an emoji outside the basic plane uses
// up two.
constexpr int kTitleLimit = 120;
constexpr int kNoteLimit = 2000;
constexpr int kContentWidth = 420;

QLabel *errorLabel(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    // Keeps the text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #ff8a80;"_s);
    label->hide();
    return label;
}

// Without an error the label is emptied and hidden, so a message from an earlier Save goes once
// its field passes.
void showError(QLabel *label, const std::optional<QString> &error)
{
    label->setText(error.value_or(QString()));
    label->setVisible(error.has_value());
}

} // namespace

HistoryBookmarkForm::HistoryBookmarkForm(LiveMapAsset asset,
                                         std::optional<HistoryBookmark> existing,
                                         HistoryInstant time)
    : m_asset(std::move(asset))
    , m_existing(std::move(existing))
    , m_time(time)
{ }

QString HistoryBookmarkForm::_bookmarkAssetLabel(const LiveMapAsset &asset)
{
    if (!asset.reference().isEmpty())
        return asset.reference();
    if (!asset.name().isEmpty())
        return asset.name();
    return u"Asset "_s + asset.id();
}

QString HistoryBookmarkForm::dateTimeText(HistoryInstant time)
{
    const QDateTime local = HistoryTimeFormat::localDateTime(time);
    // The remainder takes the sign of the count, so a moment before 1970 gives a negative one. One
    // microsecond before the epoch gives -1, which the next line turns into 999999.
    const auto micros = time.time_since_epoch().count() % 1000000;
    const qint64 fraction = micros < 0 ? micros + 1000000 : micros;
    const QString base = local.toString(u"yyyy-MM-dd HH:mm:ss."_s);
    // Whole milliseconds need three digits: 250000 gives "250" and 5000 gives "005". A fraction of
    // 250123 falls through and is written with all six.
    if (fraction % 1000 == 0)
        return base + u"%1"_s.arg(fraction / 1000, 3, 10, QChar(u'0'));
    // Padding with zeros matters here too: 1500 microseconds must read "001500", not "1500".
    return base + u"%1"_s.arg(fraction, 6, 10, QChar(u'0'));
}

QString HistoryBookmarkForm::heading() const
{
    return m_existing ? u"Edit history bookmark"_s : u"Add history bookmark"_s;
}

QString HistoryBookmarkForm::initialTitle() const
{
    return m_existing ? m_existing->title() : u"Location note"_s;
}

QString HistoryBookmarkForm::initialNote() const
{
    return m_existing ? m_existing->note() : QString();
}

QString HistoryBookmarkForm::subtitle() const
{
    return _bookmarkAssetLabel(m_asset) + u" · "_s + dateTimeText(m_time);
}

HistoryBookmarkForm::Result HistoryBookmarkForm::submit(const QString &title,
                                                        const QString &note) const
{
    Result result;
    // Trimmed before the checks, so the limits apply to the text that is stored: "  Gate  " is
    // checked and kept as "Gate".
    const QString name = title.trimmed();
    const QString notes = note.trimmed();
    if (name.isEmpty())
        result.titleError = u"Enter a name."_s;
    else if (!HistoryBookmark::isValidText(name, kTitleLimit))
        result.titleError = u"Use a name of up to 120 characters."_s;
    // Checked even when the name has failed, so one Save can show both errors. Notes may be empty,
    // which the last argument allows.
    if (!HistoryBookmark::isValidText(notes, kNoteLimit, true))
        result.noteError = u"Use notes of up to 2,000 characters."_s;
    if (result.titleError || result.noteError)
        return result;
    // An edit keeps its id and so stays the same bookmark; a new one gets a random UUID of 36
    // lower-case characters.
    const QString id = m_existing ? m_existing->id()
                                  : QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    try {
        // The label is made again from the asset as it is now, so an edit also renews a label that
        // has since changed.
        result.bookmark.emplace(id, m_asset.id(), _bookmarkAssetLabel(m_asset), name, notes,
                                m_time);
    } catch (const AccountFormatException &) {
        // The dialog stays open: there is nothing the user could change.
    }
    return result;
}

// The fields are filled before their signals are connected, and the buttons stay outside the
// scroll area so that they remain in view when the content does not fit.
HistoryBookmarkEditor::HistoryBookmarkEditor(HistoryBookmarkForm form, QWidget *parent)
    : QDialog(parent)
    , m_form(std::move(form))
{
    setObjectName(u"history-bookmark-editor"_s);
    setWindowTitle(m_form.heading());
    historyDialogLook(this, true);
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    auto *heading = new QLabel(m_form.heading(), content);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    column->addWidget(heading);
    auto *subtitle = new QLabel(m_form.subtitle(), content);
    subtitle->setObjectName(u"history-bookmark-subtitle"_s);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);

    column->addWidget(new QLabel(u"Name"_s, content));
    m_title = new QLineEdit(m_form.initialTitle(), content);
    m_title->setObjectName(u"history-bookmark-title"_s);
    m_title->setMaxLength(kTitleLimit);
    column->addWidget(m_title);
    m_titleCount = new QLabel(content);
    m_titleCount->setAlignment(Qt::AlignRight);
    column->addWidget(m_titleCount);
    m_titleError = errorLabel(u"history-bookmark-title-error"_s, content);
    column->addWidget(m_titleError);

    column->addWidget(new QLabel(u"Notes (optional)"_s, content));
    m_note = new QPlainTextEdit(m_form.initialNote(), content);
    m_note->setObjectName(u"history-bookmark-note"_s);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // notes.
    m_note->setTabChangesFocus(true);
    const int line = m_note->fontMetrics().lineSpacing();
    // From two to five lines high, plus 12 pixels. With a line spacing of 16 that is 44 to 92
    // pixels; longer notes scroll.
    m_note->setMinimumHeight(line * 2 + 12);
    m_note->setMaximumHeight(line * 5 + 12);
    column->addWidget(m_note);
    m_noteCount = new QLabel(content);
    m_noteCount->setAlignment(Qt::AlignRight);
    column->addWidget(m_noteCount);
    m_noteError = errorLabel(u"history-bookmark-note-error"_s, content);
    column->addWidget(m_noteError);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    historyDialogFits(scroll);

    auto *buttons = new QDialogButtonBox;
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole);
    save->setObjectName(u"history-bookmark-save"_s);
    // Return in the name field saves; in the notes it starts a new line.
    save->setDefault(true);
    // Bound to save and not to accept, since the dialog must stay open when a text is refused.
    connect(buttons, &QDialogButtonBox::accepted, this, &HistoryBookmarkEditor::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    connect(m_title, &QLineEdit::textChanged, this, &HistoryBookmarkEditor::showCounts);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        // The field has no length limit of its own: keep what was typed to
        // the first 2,000 characters.
        const QString text = m_note->toPlainText();
        if (text.size() > kNoteLimit) {
            // This emits textChanged again and runs the handler a second time, nested. The text
            // then has exactly 2,000 units, so the recursion ends there.
            m_note->setPlainText(text.left(kNoteLimit));
            // Setting the text puts the cursor at the start, where further typing would go in
            // front of the note.
            m_note->moveCursor(QTextCursor::End);
        }
        showCounts();
    });
    // The initial texts raised no signal that was connected, so the counters are filled by hand.
    showCounts();
    m_title->setFocus();
    // With everything selected, the first key typed replaces the suggested name.
    m_title->selectAll();
}

// Counts the raw texts, outer spaces included. "Gate " shows 5/120 although submit keeps four
// characters.
void HistoryBookmarkEditor::showCounts()
{
    m_titleCount->setText(u"%1/%2"_s.arg(m_title->text().size()).arg(kTitleLimit));
    m_noteCount->setText(u"%1/%2"_s.arg(m_note->toPlainText().size()).arg(kNoteLimit));
}

void HistoryBookmarkEditor::save()
{
    const HistoryBookmarkForm::Result result
        = m_form.submit(m_title->text(), m_note->toPlainText());
    showError(m_titleError, result.titleError);
    showError(m_noteError, result.noteError);
    // Also reached with no error shown, when submit could not build the bookmark; the dialog then
    // just stays open.
    if (!result.bookmark)
        return;
    // Must come before accept, which ends the wait of showHistoryBookmarkEditor, where this value
    // is read.
    m_bookmark = result.bookmark;
    accept();
}

QCoro::Task<std::optional<HistoryBookmark>>
showHistoryBookmarkEditor(QWidget *context, LiveMapAsset asset,
                          std::optional<HistoryBookmark> existing, HistoryInstant time)
{
    if (!context)
        co_return std::nullopt;
    HistoryBookmarkForm form(std::move(asset), std::move(existing), time);
    // The editor is a child of `context` and is destroyed with it, perhaps during the wait; the
    // QPointer then reads null.
    const QPointer<HistoryBookmarkEditor> editor(
        new HistoryBookmarkEditor(std::move(form), context));
    // Returns at once without an event loop of its own; the wait below suspends only this
    // coroutine.
    editor->open();
    co_await dialogFinished(editor.data());
    if (!editor)
        co_return std::nullopt;
    // Copied out before the editor is disposed of. After a cancel it is empty, because only a
    // successful save fills it.
    std::optional<HistoryBookmark> saved = editor->bookmark();
    editor->deleteLater();
    co_return saved;
}
