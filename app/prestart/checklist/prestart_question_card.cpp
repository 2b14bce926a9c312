/*
 * Draws one checklist question as a card and keeps it in step with the shared checklist. The
 * constructor builds the widgets once; refresh() then reads the question again and updates
 * selection, notes, photos and the work order line. Clicks and typing change nothing in the
 * checklist directly: they call the actions given by the owner, and the card shows the result at
 * the next refresh(). The photo rows alone are thrown away and rebuilt, which the shared thumbnail
 * cache makes cheap.
 */
#include "app/prestart/checklist/prestart_question_card.h"

#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_question_image.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/foundation/background_task.h"

#include <QAbstractButton>
#include <QCache>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// These three keep their value in every theme, unlike the CV colours, which are asked for per
// widget. The warning colour marks the "still operational" answer, the work order icon and the
// missing-photo notice; the fail colour marks No, CRITICAL and the notes error.
const QColor kPassColour(0xFF1E8449u);
const QColor kWarningColour(0xFFB9770Eu);
const QColor kFailColour(0xFFC0392Bu);

// A QLabel guesses the format by default and would render text that looks like HTML. Returns the
// label so that the call can wrap its creation.
QLabel *plainText(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The thumbnails already decoded, by size and file: a card drawn again
// shows its photos at once.
QCache<QString, QImage> &decodedThumbnails()
{
    // Each entry is inserted at the default cost of 1, so the limit of 400 is a number of images.
    // The least recently used go first.
    static QCache<QString, QImage> kept(400);
    return kept;
}

QImage decodeThumbnail(const QString &file, int side)
{
    QImageReader reader(file);
    const QSize size = reader.size();
    // Scaling while reading avoids a full-size image in memory. The shorter side is made to fit:
    // 4000 x 3000 with a side of 108 is read as 144 x 108. When the format can't tell its size
    // beforehand, the image is read unscaled.
    if (size.isValid())
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// A 54-point square of a photo file, decoded once on a worker (a photo is
// tens of megabytes); a placeholder while it decodes and when it cannot be
// read or decoded.
class PhotoThumbnail : public QWidget
{
public:
    PhotoThumbnail(const QString &file, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(54, 54);
        // Physical pixels, rounded up so that the picture is never too small: a ratio of 1.25
        // gives 67.5, so 68.
        const int side = int(std::ceil(54 * devicePixelRatioF()));
        // The side is part of the key because screens with different ratios need different images.
        // The file's content is not, so a path must keep its picture; store() ensures this by
        // giving each copy a new id.
        const QString key = QString::number(side) + u'|' + file;
        if (const QImage *kept = decodedThumbnails().object(key)) {
            // Copied at once: the cache owns the object behind the pointer and may drop it at a
            // later insert. QImage shares its pixels, so the copy is cheap.
            m_image = *kept;
            return;
        }
        decode(this, file, side, key);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 8, 8);
        painter.setClipPath(clip);
        if (m_image.isNull()) {
            painter.fillRect(rect(), CV::surface(this));
            paintCVIcon(painter, rect(), QStringLiteral("image"), CV::muted(this), 24);
            return;
        }
        // Covers the square and centres the overflow, which the rounded clip cuts off: a 144 x 108
        // image becomes 72 x 54 and starts at x = -9.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                           scaled);
        painter.drawImage(target, m_image);
    }

private:
    // Static, with its arguments by value, because a rebuild of the photo rows can delete the
    // widget while the worker still decodes. The QPointer then reads null, and nothing of the
    // widget is touched.
    static QCoro::Task<> decode(QPointer<PhotoThumbnail> self, QString file, int side, QString key)
    {
        QCoro::Task<QImage> decoding = runInBackground(
            backgroundWorkers(), [file, side] { return decodeThumbnail(file, side); });
        QImage image;
        try {
            image = co_await std::move(decoding);
        } catch (const std::exception &) {
            // The placeholder is already showing, so a failure needs no further step.
            co_return;
        }
        // Done before the widget is checked: even if this one is gone, the next thumbnail of the
        // file finds the image. The cache takes ownership of the new object. A null image is not
        // kept, so a later thumbnail tries the file again.
        if (!image.isNull())
            decodedThumbnails().insert(key, new QImage(image));
        if (!self)
            co_return;
        self->m_image = image;
        self->update();
    }

    QImage m_image;
};

} // namespace

// One answer choice: filled in its colour while selected.
class AnswerTile : public QAbstractButton
{
public:
    AnswerTile(const QString &label, QColor colour, QWidget *parent)
        : QAbstractButton(parent)
        , m_colour(colour)
    {
        setText(label);
        // A click must not toggle the tile by itself; the selected state comes from setSelected()
        // alone, as the checklist has it.
        setCheckable(false);
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    void setSelected(bool selected)
    {
        if (m_selected == selected)
            return;
        m_selected = selected;
        // The selection is otherwise shown by colour only, so it is also put into words for
        // assistive technology.
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    bool selected() const { return m_selected; }
    QSize sizeHint() const override { return {120, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn one pixel inside the widget, because half of the 1.5 wide outline falls outside
        // the box and would be cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(m_selected ? m_colour : CV::border(this), 1.5));
        painter.setBrush(m_selected ? m_colour : CV::cardColour(this));
        painter.drawRoundedRect(box, 10, 10);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(m_selected ? QColor(Qt::white) : CV::ink(this));
        painter.drawText(rect(), Qt::AlignCenter, text());
        // The ring lies inside the box, so keyboard focus can be seen on selected and unselected
        // tiles alike.
        if (hasFocus()) {
            painter.setPen(QPen(CV::accent(this), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 8, 8);
        }
    }

private:
    QColor m_colour;
    bool m_selected = false;
};

// The index must name a question of the checklist and keep naming the same one, since later
// updates look the question up by it again.
PrestartQuestionCard::PrestartQuestionCard(std::shared_ptr<PrestartChecklist> checklist, int index,
                                           Actions actions,
                                           std::shared_ptr<QuestionImageCache> images,
                                           const QUrl &imageBase, QWidget *parent)
    : CVCard(nullptr, parent)
    , m_checklist(std::move(checklist))
    , m_index(index)
    , m_actions(std::move(actions))
{
    const ChecklistQuestion &question = m_checklist->questions.at(index);
    setObjectName(QStringLiteral("prestart-question-") + QString::number(index));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // A link of nothing but spaces counts as no image, and the card then starts with its header.
    if (question.imageUrl && !question.imageUrl->trimmed().isEmpty())
        column->addWidget(new PrestartQuestionImage(*question.imageUrl, imageBase,
                                                    question.imageVersion, std::move(images),
                                                    m_actions.referenceImageUnavailable, body));

    auto *header = new QHBoxLayout;
    // People count from 1 while the index and the object name count from 0: the first card shows 1
    // and is named prestart-question-0.
    QLabel *number = CV::small(this).label(QString::number(index + 1), body);
    // The accent is read inside the callback, not captured, so each run takes the colour that
    // holds at that moment.
    followPrestartTheme(number, [number] {
        QPalette accent = number->palette();
        accent.setColor(QPalette::WindowText, CV::accent(number));
        number->setPalette(accent);
    });
    header->addWidget(number, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(prestartLabel(&CV::heading, question.title, body));
    if (question.context && !question.context->isEmpty())
        titles->addWidget(prestartLabel(&CV::small, *question.context, body));
    header->addLayout(titles, 1);
    if (question.requiredToBeYes) {
        auto *critical = new QLabel(QStringLiteral("CRITICAL"), body);
        critical->setStyleSheet(
            QStringLiteral("color: %1; background: %2; padding: 2px 6px; "
                           "border-radius: 6px; font-weight: 700;")
                .arg(kFailColour.name(), CV::mix(kFailColour, Qt::white, 0.85).name()));
        header->addWidget(critical, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    auto *choices = new QHBoxLayout;
    m_yes = new AnswerTile(QStringLiteral("Yes"), kPassColour, body);
    m_no = new AnswerTile(QStringLiteral("No"), kFailColour, body);
    // The first argument is the answer, the second whether the asset still operates despite a No.
    // The three tiles send (true, false), (false, false) and (false, true).
    connect(m_yes, &QAbstractButton::clicked, this, [this] { m_actions.choose(true, false); });
    connect(m_no, &QAbstractButton::clicked, this, [this] { m_actions.choose(false, false); });
    choices->addWidget(m_yes, 1);
    choices->addWidget(m_no, 1);
    column->addLayout(choices);
    // Exists only for questions that allow this answer, so refresh() tests the pointer before
    // using it.
    if (question.noStillOperates) {
        m_still = new AnswerTile(QStringLiteral("No, but still operational"), kWarningColour, body);
        connect(m_still, &QAbstractButton::clicked, this,
                [this] { m_actions.choose(false, true); });
        column->addWidget(m_still);
    }

    // The photos come first and the notes under them: a question that asks
    // for a photo shows its button before it is answered, and the notes that
    // an answer brings must not push that button away from the pointer.
    m_details = new QWidget(body);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    m_photos = new QWidget(m_details);
    m_photoColumn = new QVBoxLayout(m_photos);
    m_photoColumn->setContentsMargins(0, 0, 0, 0);
    details->addWidget(m_photos);
    m_notesBox = new QWidget(m_details);
    auto *notesColumn = new QVBoxLayout(m_notesBox);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    m_notes = new QPlainTextEdit(m_notesBox);
    m_notes->setObjectName(QStringLiteral("prestart-notes"));
    // Room for two lines of text plus 16 pixels: with a line spacing of 17 the box is 50 high.
    m_notes->setFixedHeight(int(m_notes->fontMetrics().lineSpacing() * 2 + 16));
    // Tab moves to the next control instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // The signal also fires when refresh() fills the box. The text then equals the stored
    // description, so the comparison stops it from being reported back as an edit.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_notes->toPlainText() != m_checklist->questions.at(m_index).description)
            m_actions.describe(m_notes->toPlainText());
    });
    notesColumn->addWidget(m_notes);
    m_notesError = plainText(
        CV::small(this).label(QStringLiteral("Required — say what is wrong"), m_notesBox));
    m_notesError->setStyleSheet(QStringLiteral("color: %1;").arg(kFailColour.name()));
    // Its line stays while the notes show: the first typed letter that
    // clears it moves nothing below.
    QSizePolicy keep = m_notesError->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_notesError->setSizePolicy(keep);
    notesColumn->addWidget(m_notesError);
    details->addWidget(m_notesBox);
    column->addWidget(m_details);

    m_workOrder = new QWidget(body);
    auto *workOrder = new QHBoxLayout(m_workOrder);
    workOrder->setContentsMargins(0, 0, 0, 0);
    auto *tool = new QLabel(QString(), m_workOrder);
    tool->setFont(cvIconFont(16));
    tool->setText(QStringLiteral("build"));
    tool->setStyleSheet(QStringLiteral("color: %1;").arg(kWarningColour.name()));
    workOrder->addWidget(tool);
    workOrder->addWidget(
        prestartLabel(&CV::small, QStringLiteral("Raises a work order"), m_workOrder), 1);
    column->addWidget(m_workOrder);

    setChild(body);
    // Must come last, since refresh() uses the widgets built above. This first run counts as a
    // changed answer and so also fills in the notes and the photo rows.
    refresh(false);
}

void PrestartQuestionCard::refresh(bool capturing)
{
    const ChecklistQuestion &question = m_checklist->questions.at(m_index);
    // The answer is an optional bool, and an empty one equals neither true nor false, so an
    // unanswered question selects no tile. Writing !question.answer for "== false" would test for
    // emptiness instead.
    m_yes->setSelected(question.answer == true);
    m_no->setSelected(question.answer == false && !question.stillOperational);
    if (m_still)
        m_still->setSelected(question.answer == false && question.stillOperational);

    m_details->setVisible(question.showsDetails());
    // Compared with the answer of the previous run, so it has to be worked out before
    // m_shownAnswer is updated at the end.
    const bool answerChanged = !m_built || m_shownAnswer != question.answer;
    // Hidden until there is an answer, even where the details are already visible for the photo
    // button.
    m_notesBox->setVisible(question.answer.has_value());
    if (answerChanged) {
        m_notes->setPlaceholderText(question.answer == false ? QStringLiteral("Describe the fault")
                                                             : QStringLiteral("Notes (optional)"));
        // The box is written only when the answer changed and the text differs, because
        // setPlainText() resets the cursor and the undo history. Other refreshes leave the typing
        // alone.
        if (m_notes->toPlainText() != question.description)
            m_notes->setPlainText(question.description);
    }
    // Only a No needs notes, with or without "still operational". Spaces alone count as empty.
    m_notesError->setVisible(question.answer == false && question.description.trimmed().isEmpty());

    // Ids are compared rather than the number of photos: a replacement leaves the count as it was
    // but brings a new id.
    QStringList photoIds;
    for (const CapturedPhoto &photo : question.photos)
        photoIds.append(photo.id);
    const bool withoutPhoto = question.answer == false && question.imageUnavailable;
    // Rebuilding replaces the buttons, so it is done only if something they show has changed. The
    // answer belongs here because the offer to go without a photo depends on it, and capturing
    // because it disables the buttons.
    if (answerChanged || photoIds != m_shownPhotos || withoutPhoto != m_shownWithoutPhoto
        || capturing != m_shownCapturing) {
        m_shownPhotos = photoIds;
        m_shownWithoutPhoto = withoutPhoto;
        m_shownCapturing = capturing;
        rebuildPhotos(capturing);
    }
    // Shown for both kinds of No, as the "still operational" flag is not looked at.
    m_workOrder->setVisible(question.answer == false && question.generateWorkOrderOnFailure);
    m_shownAnswer = question.answer;
    m_built = true;
}

void PrestartQuestionCard::rebuildPhotos(bool capturing)
{
    // Later: the click that asked for this may come from one of them.
    while (QLayoutItem *item = m_photoColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop; hidden now, the old rows don't show beside the
            // new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    const ChecklistQuestion &question = m_checklist->questions.at(m_index);
    // The notice takes the place of the whole photo list: the return below skips the rows and the
    // add button, and "Add one" asks for the choice to be undone.
    if (question.answer == false && question.imageUnavailable) {
        auto *notice = new QWidget(m_photos);
        notice->setObjectName(QStringLiteral("prestart-no-photo"));
        // A see-through tint reads on the card of every theme.
        QColor tint = kWarningColour;
        tint.setAlphaF(0.16f);
        // The selector names the notice, so its label and button don't inherit the tint. HexArgb
        // is needed because the plain colour name leaves out the alpha.
        notice->setStyleSheet(
            QStringLiteral("#prestart-no-photo { background: %1; border-radius: 8px; }")
                .arg(tint.name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(notice);
        QLabel *text = plainText(new QLabel(QStringLiteral("Recorded without a photo"), notice));
        text->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 700;").arg(kWarningColour.name()));
        row->addWidget(text, 1);
        CVButton *addOne = prestartTextButton(
            QStringLiteral("Add one"), [this] { m_actions.setWithoutPhoto(false); }, notice);
        addOne->setColour(kWarningColour);
        row->addWidget(addOne);
        m_photoColumn->addWidget(notice);
        return;
    }
    const qsizetype count = question.photos.size();
    for (qsizetype i = 0; i < count; ++i) {
        auto *line = new QWidget(m_photos);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new PhotoThumbnail(question.photos[i].file, line));
        // Shown from 1, while the actions get the position from 0: the row "Photo 2" replaces or
        // removes photo 1 of the list. A captured position holds only for the list as it is now,
        // which is why refresh() rebuilds when the ids change.
        const QString number = QString::number(i + 1);
        row->addWidget(plainText(new QLabel(count == 1 ? QStringLiteral("Photo attached")
                                                       : QStringLiteral("Photo ") + number,
                                            line)),
                       1);
        CVButton *replace = prestartTextButton(
            QStringLiteral("Replace"), [this, i] { m_actions.replacePhoto(int(i)); }, line);
        replace->setEnabled(!capturing);
        row->addWidget(replace);
        auto *remove
            = new CVIconButton(QStringLiteral("close"), QStringLiteral("Remove photo ") + number,
                               QSize(36, 36), 20, line);
        remove->setEnabled(!capturing);
        followPrestartTheme(remove, [remove] { remove->setColour(CV::muted(remove)); });
        connect(remove, &QAbstractButton::clicked, this,
                [this, i] { m_actions.removePhoto(int(i)); });
        row->addWidget(remove);
        m_photoColumn->addWidget(line);
    }
    // Offered after any number of photos; only the wording depends on whether one is there yet.
    auto *add = new CVButton(
        count > 0 ? QStringLiteral("Add another photo")
                  : QStringLiteral("Choose the required photo"),
        [this] { m_actions.addPhoto(); }, m_photos);
    add->setObjectName(QStringLiteral("prestart-add-photo"));
    add->setQuiet(true);
    add->setIconName(QStringLiteral("add_a_photo"));
    add->setEnabled(!capturing);
    m_photoColumn->addWidget(add);
    // Going without a photo is possible only for a No that has none. With Yes, no answer or a
    // photo attached, the button is left out.
    if (question.answer == false && count == 0) {
        CVButton *without = prestartTextButton(
            QStringLiteral("I can't add a photo"), [this] { m_actions.setWithoutPhoto(true); },
            m_photos);
        without->setEnabled(!capturing);
        followPrestartTheme(without, [without] { without->setColour(CV::muted(without)); });
        m_photoColumn->addWidget(without, 0, Qt::AlignLeft);
    }
}
