/*
 * Turns one pre-start record into a flat list of rows and shows them in a list view, where
 * neighbouring rows are painted as parts of one card. answersPageRows builds the rows,
 * AnswersPageModel holds them and AnswersDelegate measures and paints them. Photos and signatures
 * are fetched through ProtectedImages as their rows come near the viewport, and each change of
 * state goes back to the model so that the rows are measured again.
 * ServerHistoryDetailLoaderScreen stands in front of this for a platform row: it fetches the
 * detail, merges it over the row and then swaps its waiting page for the answers.
 */
#include "app/prestart/history/prestart_answers_screen.h"

#include "app/branding/brand.h"
#include "app/desktop/macos_app_bar.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/workspace/native_tab_scopes.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kOuter = 14;
constexpr int kInner = 14;
constexpr int kCardGap = 10;
constexpr int kLabelWidth = 104;
constexpr int kIndent = 30;
constexpr int kImageHeight = 220;

AnswersRow field(const QString &label, const QString &value)
{
    AnswersRow row;
    row.label = label;
    row.value = value;
    return row;
}

// Makes one card of the rows from `start` to the current last one, so it has to run before the
// next card's first row is appended. With start 5 and 8 rows, row 5 opens the card and row 7
// closes it; a single row gets both marks. Nothing happens when no row was added.
void closeCard(QList<AnswersRow> &rows, qsizetype start)
{
    if (start >= rows.size())
        return;
    rows[start].cardStart = true;
    rows.last().cardEnd = true;
}

// The status is looked at first, so a record that was not submitted says so whatever its outcome.
// An outcome other than the two named here, a missing one included, reads as Pass.
QString outcomeText(const QJsonObject &record)
{
    if (record.value(u"pre_start_status").toString() == u"0")
        return QStringLiteral("Not submitted");
    const QString outcome = record.value(u"outcome").toString();
    if (outcome == u"failed")
        return QStringLiteral("Fail");
    if (outcome == u"success-no")
        return QStringLiteral("Defect recorded — asset still operable");
    return QStringLiteral("Pass");
}

// Brings an answer to the keys the rest of the page reads. It works on its own copy, so the record
// keeps its original keys.
QJsonObject shownAnswer(QJsonObject answer)
{
    const QJsonValue title = answer.value(u"title");
    if (!title.isUndefined() && !title.isNull())
        answer.insert(QStringLiteral("question_title"), title);
    const QJsonValue description = answer.value(u"answer_no_description");
    // Only a missing or null text is replaced by `description`; an empty string counts as given
    // and stays. The key is present afterwards in either case.
    if (description.isUndefined() || description.isNull()) {
        const QJsonValue fallback = answer.value(u"description");
        answer.insert(QStringLiteral("answer_no_description"),
                      fallback.isUndefined() || fallback.isNull() ? QJsonValue(QString())
                                                                  : fallback);
    }
    return answer;
}

// A string title is used even when it is empty. Otherwise the question is named by its id, so id
// 12 gives "Question 12", and by a dash when there is no id either.
QString questionTitle(const QJsonObject &answer)
{
    const QJsonValue title = answer.value(u"question_title");
    if (title.isString())
        return title.toString();
    const QJsonValue id = answer.value(u"question_id");
    return QStringLiteral("Question ")
        + (id.isUndefined() || id.isNull() ? QStringLiteral("—") : historyValueText(id));
}

} // namespace

// Builds the page from top to bottom: the summary card, a banner when media cannot be loaded, one
// card for each answer with its photos, and the documents. `loadsMedia` decides between image rows
// and the banner, so a page has one or the other but not both.
QList<AnswersRow> answersPageRows(const QJsonObject &record, bool loadsMedia)
{
    QList<AnswersRow> rows;
    const QString operatorName = record.value(u"operator_name").toString();
    rows.append(field(QStringLiteral("Operator"),
                      operatorName.isEmpty() ? QStringLiteral("Unknown") : operatorName));
    // The asset row depends on the key being there, even with an empty value, while the reference
    // row below needs text to show.
    if (record.contains(u"asset_name"))
        rows.append(field(QStringLiteral("Asset"), historyValueText(record.value(u"asset_name"))));
    if (const QString reference = historyValueText(record.value(u"asset_reference"));
        !reference.isEmpty())
        rows.append(field(QStringLiteral("Reference"), reference));
    rows.append(field(QStringLiteral("Outcome"), outcomeText(record)));
    if (record.value(u"operator_source").toString() == u"guest")
        rows.append(
            field(QStringLiteral("Signed in"), QStringLiteral("As a guest — name typed in")));
    rows.append(field(QStringLiteral("Started"),
                      historyTimeText(historyValueText(record.value(u"start_datetime")))));
    // A pre-start still in use says so even if the record has an end time. An empty time text
    // becomes a dash further down, so the row is shown in every case.
    QString finished = record.value(u"in_use").toBool()
        ? QStringLiteral("Still in use")
        : historyTimeText(historyValueText(record.value(u"end_datetime")));
    rows.append(
        field(QStringLiteral("Finished"), finished.isEmpty() ? QStringLiteral("—") : finished));
    for (const auto &[label, key] :
         {std::pair {"Guide", "template_title"}, std::pair {"Hours", "hours"},
          std::pair {"Kilometres", "kilometres"}, std::pair {"Observer", "observer_name"}}) {
        const QJsonValue value = record.value(QLatin1StringView(key));
        // Tests for presence, not for truth: a reading of 0 hours is neither missing nor null and
        // still gets its row.
        if (!value.isUndefined() && !value.isNull())
            rows.append(field(QLatin1StringView(label), historyReadingText(value)));
    }
    if (record.value(u"has_signature").toBool())
        rows.append(field(QStringLiteral("Signature"), QStringLiteral("Captured")));
    // The "Captured" row follows the flag, while the image needs both a loader and an address, so
    // either can appear without the other.
    if (loadsMedia && record.value(u"signature_url").isString()) {
        AnswersRow image;
        image.kind = AnswersRow::Kind::image;
        image.path = record.value(u"signature_url").toString();
        image.label = QStringLiteral("Operator signature");
        rows.append(image);
    }
    // The operator row is always there, so this card is never empty.
    closeCard(rows, 0);

    if (!loadsMedia) {
        AnswersRow banner;
        banner.kind = AnswersRow::Kind::banner;
        banner.label = QStringLiteral("Photos for this pre-start are held in ")
            + Brand::current().displayName + QStringLiteral(", not on this device.");
        banner.cardStart = banner.cardEnd = true;
        rows.append(banner);
    }

    bool anyAnswer = false;
    for (const QJsonValue &value : record.value(u"answers").toArray()) {
        // An entry that is not an object is skipped and does not count as an answer. A list of
        // nothing but such entries therefore ends with the "No answers recorded." note.
        if (!value.isObject())
            continue;
        anyAnswer = true;
        // Taken before the answer row is appended, so that the answer and the photos after it
        // close as one card.
        const qsizetype start = rows.size();
        AnswersRow answer;
        answer.kind = AnswersRow::Kind::answer;
        answer.answer = shownAnswer(value.toObject());
        answer.label = questionTitle(answer.answer);
        rows.append(answer);
        if (loadsMedia) {
            for (const QJsonValue &photo : answer.answer.value(u"photos").toArray()) {
                const QJsonValue url = photo.toObject().value(u"url");
                if (!url.isString())
                    continue;
                AnswersRow image;
                image.kind = AnswersRow::Kind::image;
                image.path = url.toString();
                image.label = QStringLiteral("Photo for ") + answer.label;
                rows.append(image);
            }
        }
        closeCard(rows, start);
    }
    if (!anyAnswer) {
        AnswersRow note;
        note.kind = AnswersRow::Kind::note;
        note.label = QStringLiteral("No answers recorded.");
        note.cardStart = note.cardEnd = true;
        rows.append(note);
    }

    const QJsonArray documents = record.value(u"documents").toArray();
    if (!documents.isEmpty()) {
        // The heading is the first row of this card, so the card exists even if each entry in the
        // list is skipped.
        const qsizetype start = rows.size();
        AnswersRow heading;
        heading.kind = AnswersRow::Kind::heading;
        heading.label = QStringLiteral("Documents");
        rows.append(heading);
        for (const QJsonValue &value : documents) {
            if (!value.isObject())
                continue;
            const QJsonObject document = value.toObject();
            const QJsonValue title = document.value(u"title");
            rows.append(
                field(document.value(u"is_signed").toBool() ? QStringLiteral("Signed")
                                                            : QStringLiteral("Recorded"),
                      title.isUndefined() ? QStringLiteral("Document") : historyValueText(title)));
        }
        closeCard(rows, start);
    }
    return rows;
}

ProtectedImages::ProtectedImages(PrestartMediaLoader loader, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
{ }

// A path that was never asked for, or is still waiting its turn, is idle: states are stored from
// the moment a load starts.
ProtectedImages::State ProtectedImages::state(const QString &path) const
{
    return m_states.value(path, State::idle);
}

// Can be called again and again with the same paths, as scrolling does. A path that is loading or
// has ended in some state is not idle and is passed over; a waiting one still is idle, hence the
// second test against duplicates.
void ProtectedImages::want(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (state(path) == State::idle && !m_waiting.contains(path))
            m_waiting.append(path);
    }
    pump();
}

// Serves failed loads only. Bytes that arrived but could not be decoded are not fetched again.
// Dropping the state makes the path idle, which is what want() accepts.
void ProtectedImages::retry(const QString &path)
{
    if (state(path) != State::failed)
        return;
    m_states.remove(path);
    want({path});
}

// Starts waiting loads in the order they were asked for, until kMaxLoads are running. Both want()
// and the end of each load call it, so the queue keeps moving without a timer.
void ProtectedImages::pump()
{
    while (m_running < kMaxLoads && !m_waiting.isEmpty()) {
        const QString path = m_waiting.takeFirst();
        // State and count are set before load() is called, because a QCoro task runs at once up to
        // its first suspension. A load that ends right there already takes 1 off m_running and
        // enters pump() again.
        m_states.insert(path, State::loading);
        ++m_running;
        Q_EMIT changed(path);
        load(this, path);
    }
}

// Static with a guarded pointer, because the object can be destroyed while the bytes are on their
// way. The loader is copied into the coroutine for the same reason: it must outlive the wait
// independently of `self`.
QCoro::Task<> ProtectedImages::load(QPointer<ProtectedImages> self, QString path)
{
    const PrestartMediaLoader loader = self->m_loader;
    QByteArray bytes;
    bool failed = false;
    try {
        bytes = co_await loader(path);
    } catch (...) {
        failed = true;
    }
    // Nothing of the object may be touched after the wait until this test has passed.
    if (!self)
        co_return;
    // The slot is given back on every outcome, failure included; otherwise a few failed loads
    // would stop the queue for good.
    --self->m_running;
    QImage image;
    if (!failed)
        image = QImage::fromData(bytes);
    // A failed fetch and undecodable bytes are kept apart because the page offers a retry for the
    // first alone.
    if (failed)
        self->m_states.insert(path, State::failed);
    else if (image.isNull())
        self->m_states.insert(path, State::undecodable);
    else {
        self->m_images.insert(path, image);
        self->m_states.insert(path, State::loaded);
    }
    // The state is stored before the signal, since the slots read it to choose the height and the
    // picture of the row.
    Q_EMIT self->changed(path);
    self->pump();
}

// A flat, read-only model over the rows. The delegate reads m_rows directly for painting; data()
// supplies the text for accessibility and display, with label and value joined for a field row.
class AnswersPageModel : public QAbstractListModel
{
public:
    explicit AnswersPageModel(QList<AnswersRow> rows, QObject *parent)
        : QAbstractListModel(parent)
        , m_rows(std::move(rows))
    { }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
            const AnswersRow &row = m_rows.at(index.row());
            return row.kind == AnswersRow::Kind::field ? row.label + u' ' + row.value : row.label;
        }
        return {};
    }
    // Goes through all rows because the same path may stand in more than one. The view has to
    // measure them again, not just repaint: an image row's content grows from 28 to 220 pixels
    // once it has loaded.
    void touch(const QString &path)
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).path == path)
                Q_EMIT dataChanged(index(i), index(i));
        }
    }

    QList<AnswersRow> m_rows;
};

namespace {

// Measures and paints one row at a time. contentHeight and the paint functions have to subtract
// the same widths and gaps; if one of them changes alone, text is cut off or leaves a hole.
class AnswersDelegate : public QStyledItemDelegate
{
public:
    AnswersDelegate(QListView *view, AnswersPageModel *model, ProtectedImages *images)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_model(model)
        , m_images(images)
    { }

    // The height is the content plus both margins. An image row in the middle of a card takes 3 +
    // 28 + 3 = 34 pixels while waiting; loaded and last in its card it takes 3 + 220 + 24 = 247.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const AnswersRow &row = m_model->m_rows.at(index.row());
        const int width = contentWidth();
        return {m_view->viewport()->width(),
                margins(row).top() + contentHeight(row, width) + margins(row).bottom()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const AnswersRow &row = m_model->m_rows.at(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QMargins m = margins(row);
        // The card begins 7 pixels down on its first row and stops 10 pixels short on its last,
        // which makes the space between cards. Rows in between fill their whole height, so the
        // pieces join without a seam.
        QRectF card(option.rect.left() + kOuter,
                    option.rect.top() + (row.cardStart ? kOuter / 2.0 : 0),
                    option.rect.width() - 2 * kOuter,
                    option.rect.height() - (row.cardStart ? kOuter / 2.0 : 0)
                        - (row.cardEnd ? kCardGap : 0));
        paintCard(*painter, card, row);
        const QRect content(option.rect.left() + m.left(), option.rect.top() + m.top(),
                            contentWidth(), option.rect.height() - m.top() - m.bottom());
        switch (row.kind) {
        case AnswersRow::Kind::field:
            paintField(*painter, content, row);
            break;
        case AnswersRow::Kind::image:
            paintImage(*painter, content, row);
            break;
        case AnswersRow::Kind::banner:
            paintText(*painter, content.adjusted(30, 0, 0, 0), row.label, tokens().body);
            paintCVIcon(*painter, QRectF(content.left(), content.top(), 20, 20),
                        QStringLiteral("cloud"), tokens().ink, 20);
            break;
        case AnswersRow::Kind::answer:
            paintAnswer(*painter, content, row);
            break;
        case AnswersRow::Kind::note:
            paintText(*painter, content, row.label, tokens().body);
            break;
        case AnswersRow::Kind::heading:
            paintText(*painter, content, row.label, tokens().heading);
            break;
        }
        painter->restore();
    }

private:
    // The viewport less 28 pixels on each side: 400 wide leaves 344. The lower bound of 80 keeps
    // the widths used for wrapping positive in a very narrow view.
    int contentWidth() const
    {
        return qMax(80, m_view->viewport()->width() - 2 * (kOuter + kInner));
    }

    // On the first row of a card the top is 7 + 14 = 21: 7 outside the card and 14 inside it. On
    // the last row the bottom is 14 inside and 10 for the gap to the next card.
    QMargins margins(const AnswersRow &row) const
    {
        return {kOuter + kInner, row.cardStart ? kOuter / 2 + kInner : 3, kOuter + kInner,
                row.cardEnd ? kInner + kCardGap : 3};
    }

    int textHeight(const QString &text, const CVTextStyle &style, int width) const
    {
        if (text.isEmpty())
            return 0;
        // Size and weight packed into one number: size 14.5 with weight 600 gives 145 * 1000 + 600
        // = 145600. Building the metrics once per font matters because every row of a long record
        // is measured.
        const int key = int(style.size * 10) * 1000 + style.weight;
        auto found = m_metrics.find(key);
        if (found == m_metrics.end())
            found = m_metrics.insert(key, QFontMetrics(style.font()));
        // The huge height lets the text wrap as far as it needs, with the same word wrapping that
        // paintText uses.
        return found->boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
    }

    // The theme's tokens, resolved again only when the theme changes.
    const CVTokens &tokens() const
    {
        const CVTheme theme = CV::of(m_view);
        if (!m_tokens || theme != m_theme) {
            m_theme = theme;
            m_tokens = CV::tokens(m_view);
            // The key of the metrics names neither theme nor font family, so entries made under
            // the old theme must not be found again.
            m_metrics.clear();
        }
        return *m_tokens;
    }

    int contentHeight(const AnswersRow &row, int width) const
    {
        switch (row.kind) {
        case AnswersRow::Kind::field:
            // Label and value stand side by side and each wraps in its own column, so the taller
            // one sets the height.
            return qMax(textHeight(row.label, tokens().small, kLabelWidth),
                        textHeight(row.value, tokens().body, width - kLabelWidth));
        case AnswersRow::Kind::image:
            // Waiting, failed and undecodable images share the small height, which has room for
            // the icon or ring and a line of text.
            return m_images && m_images->state(row.path) == ProtectedImages::State::loaded
                ? kImageHeight
                : 28;
        case AnswersRow::Kind::banner:
            return qMax(20, textHeight(row.label, tokens().body, width - 30));
        case AnswersRow::Kind::note:
            return textHeight(row.label, tokens().body, width);
        case AnswersRow::Kind::heading:
            return textHeight(row.label, tokens().heading, width);
        case AnswersRow::Kind::answer:
            break;
        }
        // The title leaves 30 pixels for the icon and 40 for the verdict, and takes at least the
        // 22 pixels of the verdict's box. Each further line adds its height and a gap of 4, the
        // same steps that paintAnswer takes.
        int height = qMax(22, textHeight(row.label, tokens().body, width - 30 - 40));
        for (const AnswerLine &line : answerLines(row.answer))
            height += 4 + textHeight(line.text, line.style, width - kIndent);
        return height;
    }

    struct AnswerLine
    {
        QString text;
        CVTextStyle style;
    };

    // The lines under an answer's title, in display order. Measuring and painting both use this
    // list, so they agree on which lines exist.
    QList<AnswerLine> answerLines(const QJsonObject &answer) const
    {
        QList<AnswerLine> lines;
        CVTextStyle small = tokens().small;
        // A missing answer reads as No here and in paintAnswer alike. Without `answer_no_operates`
        // the asset counts as one that cannot be operated.
        if (!answer.value(u"answer").toBool()) {
            CVTextStyle tone = small;
            const bool operates = answer.value(u"answer_no_operates").toBool();
            tone.colour = historyToneColour(operates ? HistoryTone::defect : HistoryTone::fail);
            lines.append({operates ? QStringLiteral("Asset can still be operated")
                                   : QStringLiteral("Asset cannot be operated"),
                          tone});
        }
        if (const QString context = historyValueText(answer.value(u"question_context"));
            !context.isEmpty())
            lines.append({context, small});
        // Independent of the verdict: a Yes with a description shows it too.
        if (const QString fault = historyValueText(answer.value(u"answer_no_description"));
            !fault.isEmpty()) {
            CVTextStyle red = small;
            red.colour = historyToneColour(HistoryTone::fail);
            lines.append({QStringLiteral("Fault: ") + fault, red});
        }
        return lines;
    }

    void paintCard(QPainter &painter, const QRectF &card, const AnswersRow &row) const
    {
        QColor fill = row.kind == AnswersRow::Kind::banner ? CV::brandLight() : tokens().cardColour;
        const qreal radius = 14;
        QPainterPath path;
        QRectF r = card;
        if (row.cardStart && row.cardEnd) {
            path.addRoundedRect(r, radius, radius);
        } else {
            // Rounds the corners only where the card begins or ends. On the other sides the shape
            // reaches 14 pixels beyond the row and the clip cuts that part off, so a middle row 34
            // pixels high is filled from a shape 62 high and shows straight edges.
            path.addRoundedRect(
                r.adjusted(0, row.cardStart ? 0 : -radius, 0, row.cardEnd ? 0 : radius), radius,
                radius);
            painter.setClipRect(r);
        }
        painter.fillPath(path, fill);
        // The content is painted next and must not stay limited to the card's rectangle.
        painter.setClipping(false);
    }

    static void paintText(QPainter &painter, const QRect &rect, const QString &text,
                          const CVTextStyle &style)
    {
        painter.setFont(style.font());
        painter.setPen(style.colour);
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    }

    void paintField(QPainter &painter, const QRect &rect, const AnswersRow &row) const
    {
        paintText(painter, QRect(rect.left(), rect.top(), kLabelWidth, rect.height()), row.label,
                  tokens().small);
        paintText(painter, rect.adjusted(kLabelWidth, 0, 0, 0), row.value, tokens().body);
    }

    void paintImage(QPainter &painter, const QRect &rect, const AnswersRow &row) const
    {
        CVTextStyle small = tokens().small;
        switch (m_images ? m_images->state(row.path) : ProtectedImages::State::idle) {
        case ProtectedImages::State::loaded: {
            const QImage image = m_images->image(row.path);
            // Fits the whole picture into the content area, enlarging small ones. An 800 by 600
            // photo in 344 by 220 becomes 293 by 220 and is centred with 25 pixels to its left.
            const QSize size = image.size().scaled(rect.size(), Qt::KeepAspectRatio);
            const QRect target(rect.left() + (rect.width() - size.width()) / 2, rect.top(),
                               size.width(), size.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
            return;
        }
        // The Retry text is painted, not a button: the screen's click handler passes the row's
        // path to ProtectedImages::retry.
        case ProtectedImages::State::failed:
            small.colour = tokens().accent;
            paintCVIcon(painter, QRectF(rect.left(), rect.top(), 20, 20),
                        QStringLiteral("broken_image"), small.colour, 20);
            paintText(painter, rect.adjusted(26, 0, 0, 0),
                      row.label + QStringLiteral(" unavailable · Retry"), small);
            return;
        case ProtectedImages::State::undecodable:
            paintText(painter, rect, row.label + QStringLiteral(" could not be displayed."), small);
            return;
        case ProtectedImages::State::idle:
        case ProtectedImages::State::loading:
            break;
        }
        painter.setPen(QPen(tokens().muted, 2.5));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: this is a
        // still three-quarter ring starting at the top.
        painter.drawArc(QRectF(rect.left() + 1, rect.top() + 1, 20, 20), 90 * 16, 270 * 16);
    }

    void paintAnswer(QPainter &painter, const QRect &rect, const AnswersRow &row) const
    {
        const bool yes = row.answer.value(u"answer").toBool();
        const QColor tone = historyToneColour(yes ? HistoryTone::pass : HistoryTone::fail);
        paintCVIcon(painter, QRectF(rect.left(), rect.top(), 20, 20),
                    yes ? QStringLiteral("check_circle") : QStringLiteral("cancel"), tone, 20);
        const int titleWidth = rect.width() - 30 - 40;
        const CVTextStyle body = tokens().body;
        paintText(painter, QRect(rect.left() + 30, rect.top(), titleWidth, rect.height()),
                  row.label, body);
        CVTextStyle verdict = body;
        verdict.weight = 700;
        verdict.colour = tone;
        painter.setFont(verdict.font());
        painter.setPen(tone);
        painter.drawText(QRect(rect.right() - 40, rect.top(), 40, 22),
                         Qt::AlignRight | Qt::AlignTop,
                         yes ? QStringLiteral("Yes") : QStringLiteral("No"));
        // Has to match the first step of contentHeight, or the lines below would run out of the
        // row.
        int top = rect.top() + qMax(22, textHeight(row.label, body, titleWidth));
        for (const AnswerLine &line : answerLines(row.answer)) {
            top += 4;
            const int height = textHeight(line.text, line.style, rect.width() - kIndent);
            paintText(painter, QRect(rect.left() + kIndent, top, rect.width() - kIndent, height),
                      line.text, line.style);
            top += height;
        }
    }

    QListView *m_view;
    AnswersPageModel *m_model;
    // Null when the screen was given no media loader, so each use tests it first.
    ProtectedImages *m_images;
    // These caches are mutable because the view measures and paints through const functions. The
    // tokens stay empty until first needed.
    mutable std::optional<CVTokens> m_tokens;
    mutable CVTheme m_theme = CVTheme::light;
    mutable QHash<int, QFontMetrics> m_metrics;
};

} // namespace

PrestartAnswersScreen::PrestartAnswersScreen(QJsonObject record, PrestartMediaLoader loadMedia,
                                             std::function<void()> onClose,
                                             std::function<void()> onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_record(std::move(record))
{
    setObjectName(QStringLiteral("prestart-answers"));
    // Made ahead of the model and the delegate, since both depend on it: whether it exists decides
    // if image rows are built at all.
    if (loadMedia)
        m_images = new ProtectedImages(std::move(loadMedia), this);
    m_model = new AnswersPageModel(answersPageRows(m_record, m_images != nullptr), this);

    auto *bar = new MacosAppBar(m_record.value(u"is_on_hire_checklist").toBool()
                                    ? QStringLiteral("On-hire checklist")
                                    : QStringLiteral("Pre-start"));
    stylePrestartAppBar(bar);
    // The back and refresh buttons appear only with a callback to run.
    if (onClose)
        bar->setLeading(
            new NativeWorkspaceBackButton(std::move(onClose), QStringLiteral("Close pre-start")));
    if (onRefresh) {
        auto *refresh = new CVIconButton(QStringLiteral("refresh"),
                                         QStringLiteral("Refresh pre-start"), QSize(36, 36), 20);
        refresh->setColour(Qt::white);
        connect(refresh, &QAbstractButton::clicked, this, std::move(onRefresh));
        bar->setActions({refresh});
    }

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("prestart-answers-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new AnswersDelegate(m_list, m_model, m_images));
    m_list->setFrameShape(QFrame::NoFrame);
    // Row heights depend on wrapped text, so a new width has to lay the rows out again.
    m_list->setResizeMode(QListView::Adjust);
    // The first screen paints before the rest of a long record is laid out.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(64);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows differ a great deal in height; scrolling by whole items would jump past a tall photo or
    // answer.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->installEventFilter(this);
    if (m_images) {
        connect(m_images, &ProtectedImages::changed, this,
                [this](const QString &path) { m_model->touch(path); });
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &PrestartAnswersScreen::loadVisibleImages);
        // Passes on a click on any image row, since retry() itself ignores a path that has not
        // failed.
        connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
            const AnswersRow &row = m_model->m_rows.at(index.row());
            if (row.kind == AnswersRow::Kind::image)
                m_images->retry(row.path);
        });
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PrestartScaffold(m_list, bar, std::nullopt));
}

PrestartAnswersScreen::~PrestartAnswersScreen() = default;

const QList<AnswersRow> &PrestartAnswersScreen::rows() const
{
    return m_model->m_rows;
}

// A filter sees the event before the viewport does. The call is queued so that row positions are
// read after the view has handled its new size or become visible. The event itself is passed on.
bool PrestartAnswersScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &PrestartAnswersScreen::loadVisibleImages,
                                  Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// Asks for the images in view and up to one viewport height above and below, so they are often
// there before they are scrolled to. With a viewport of 600 the range runs from -600 to 1199.
void PrestartAnswersScreen::loadVisibleImages()
{
    if (!m_images || !m_list->isVisible())
        return;
    const int height = m_list->viewport()->height();
    const QRect reach(0, -height, m_list->viewport()->width(), 3 * height);
    // The search starts at the row on the viewport's top edge instead of at row 0, which spares a
    // long record a full pass at each scroll step. If no row is found there, it starts from the
    // first.
    QModelIndex index = m_list->indexAt(QPoint(kOuter + 1, 0));
    if (!index.isValid())
        index = m_model->index(0);
    int first = index.row();
    // Steps back over the rows above the view that still lie in the range; the loop below then
    // only has to go down.
    while (first > 0 && m_list->visualRect(m_model->index(first - 1)).intersects(reach))
        --first;
    QStringList wanted;
    for (int row = first; row < m_model->rowCount({}); ++row) {
        const QRect rect = m_list->visualRect(m_model->index(row));
        // Rows are stacked from top to bottom, so none after this one can be in range.
        if (rect.top() > reach.bottom())
            break;
        const AnswersRow &shown = m_model->m_rows.at(row);
        if (shown.kind == AnswersRow::Kind::image && rect.intersects(reach))
            wanted.append(shown.path);
    }
    m_images->want(wanted);
}

// Shows either a progress ring or the message with a Retry button, so `message` and `onRetry` have
// no effect while loading. The equal stretches above and below keep the content in the middle.
QWidget *historyWaitingPage(const QString &title, bool loading, const QString &message,
                            std::function<void()> onRetry, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    if (loading) {
        column->addWidget(new CVProgressIndicator(28, 3, CV::accent(page)), 0, Qt::AlignHCenter);
    } else {
        QLabel *text = prestartLabel(&CV::body, message);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        auto *retry = new CVButton(QStringLiteral("Retry"), std::move(onRetry));
        retry->setQuiet(true);
        retry->setIconName(QStringLiteral("refresh"));
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    auto *bar = new MacosAppBar(title);
    stylePrestartAppBar(bar);
    auto *frame = new QVBoxLayout(page);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(new PrestartScaffold(body, bar, std::nullopt));
    return page;
}

ServerHistoryDetailLoaderScreen::ServerHistoryDetailLoaderScreen(QJsonObject row,
                                                                 PrestartDetailLoader loadDetail,
                                                                 PrestartMediaLoader loadMedia,
                                                                 QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_loadDetail(std::move(loadDetail))
    , m_loadMedia(std::move(loadMedia))
{
    // The layout has to exist before load() is called, because the waiting page is added to it
    // straight away.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    load();
}

// Replaces the current page. The Retry callback may hold `this`, as the page is a child of the
// screen and does not outlive it.
void ServerHistoryDetailLoaderScreen::showWaiting(bool loading)
{
    delete m_page;
    m_page = historyWaitingPage(
        QStringLiteral("Pre-start"), loading,
        QStringLiteral("Could not load this pre-start. Connect and try again."), [this] { load(); },
        this);
    layout()->addWidget(m_page);
}

void ServerHistoryDetailLoaderScreen::load()
{
    // Comes first because loadWith can finish without suspending, for instance when the row has no
    // id. In the other order the ring would then cover the result and stay.
    showWaiting(true);
    loadWith(this);
}

QCoro::Task<>
ServerHistoryDetailLoaderScreen::loadWith(QPointer<ServerHistoryDetailLoaderScreen> self)
{
    const std::optional<qint64> id = historyRowId(self->m_row.value(u"id"));
    const PrestartDetailLoader loader = self->m_loadDetail;
    QJsonObject detail;
    // Without a usable id or a loader there is nothing to ask for, so the retry page is shown
    // without a request.
    bool failed = !id || !loader;
    if (!failed) {
        try {
            detail = co_await loader(*id);
        } catch (...) {
            failed = true;
        }
    }
    // The screen may have been closed during the wait.
    if (!self)
        co_return;
    if (failed) {
        self->showWaiting(false);
        co_return;
    }
    // The detail is laid over the list row: keys in both take the detail's value, even a null, and
    // keys it lacks keep the row's. A row with an asset_name and outcome "failed", merged with a
    // detail holding only outcome "success-no", keeps its asset_name and shows the defect outcome.
    QJsonObject merged = self->m_row;
    for (auto it = detail.begin(); it != detail.end(); ++it)
        merged.insert(it.key(), it.value());
    delete self->m_page;
    // Both callbacks are empty, so the answers' bar has neither a back nor a refresh button here.
    self->m_answers = new PrestartAnswersScreen(merged, self->m_loadMedia, {}, {}, self);
    self->m_page = self->m_answers;
    self->layout()->addWidget(self->m_page);
}
