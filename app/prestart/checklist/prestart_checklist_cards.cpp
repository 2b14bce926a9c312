/*
 * Builds the cards for meter readings, observer, documents and signature, which edit one shared
 * PrestartChecklist. In the first three, a user's edit is written to the checklist and then
 * reported through onEdited; their refresh() goes the other way and brings the widgets in line
 * with the checklist. The handlers listen to signals that only user action sends, so refresh()
 * does not report its own changes as edits. The signature card has no refresh(), since it follows
 * the signature controller's own signal.
 */
#include "app/prestart/checklist/prestart_checklist_cards.h"

#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/signature/signature_controller.h"
#include "app/signature/signature_pad.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kPass(0xFF1E8449u);
const QColor kWarning(0xFFB9770Eu);
const QColor kFail(0xFFC0392Bu);

// A QLabel guesses the format by default, so text containing markup would be shown as rich text.
// This makes it appear literally.
QLabel *plain(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Replaces whatever style sheet the label had, so it suits labels that carry no other styling of
// their own.
QLabel *coloured(QLabel *label, const QColor &colour)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

// Adds one row to `column` and returns its input field for the caller to connect. The unit also
// forms the object name, as in "prestart-meter-km", so it has to differ between the rows.
QLineEdit *meterField(QVBoxLayout *column, QWidget *parent, const QString &label,
                      std::optional<double> cached, bool required, const QString &unit,
                      const QString &text)
{
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(prestartLabel(
        &CV::body, label + (required ? QStringLiteral(" (required)") : QString()), parent, 600));
    // Without a cached reading the line is left out rather than shown as zero.
    if (cached)
        texts->addWidget(prestartLabel(&CV::small,
                                       QStringLiteral("Last recorded: ")
                                           + PrestartChecklist::formatMeter(*cached) + u' ' + unit,
                                       parent));
    row->addLayout(texts, 1);
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QStringLiteral("prestart-meter-") + unit);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(120);
    field->setPlaceholderText(unit);
    // Only a hint to on-screen keyboards; other characters can still be typed, and
    // PrestartChecklist::meterReading() decides what is valid.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field);
    row->addWidget(plain(new QLabel(unit, parent)));
    column->addLayout(row);
    return field;
}

} // namespace

PrestartMetersCard::PrestartMetersCard(std::shared_ptr<PrestartChecklist> checklist,
                                       QString brandName, std::function<void()> onEdited,
                                       QWidget *parent)
    : CVCard(nullptr, parent)
    , m_checklist(std::move(checklist))
{
    setObjectName(QStringLiteral("prestart-meters"));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(prestartLabel(&CV::heading, QStringLiteral("Meter readings"), body));
    // Either field may be absent, which is why refresh() tests both pointers.
    if (m_checklist->showHours()) {
        m_hours
            = meterField(column, body, QStringLiteral("Hours"), m_checklist->cachedHours(),
                         m_checklist->hoursRequired(), QStringLiteral("h"), m_checklist->hoursText);
        // textEdited is sent for typing but not for setText(), so refresh() can fill the field
        // without calling onEdited. The handler leaves the warning alone; refresh() updates it.
        connect(m_hours, &QLineEdit::textEdited, this, [this, onEdited](const QString &text) {
            m_checklist->hoursText = text;
            onEdited();
        });
    }
    if (m_checklist->showKilometres()) {
        m_kilometres = meterField(
            column, body, QStringLiteral("Kilometres"), m_checklist->cachedKilometres(),
            m_checklist->kilometresRequired(), QStringLiteral("km"), m_checklist->kilometresText);
        connect(m_kilometres, &QLineEdit::textEdited, this, [this, onEdited](const QString &text) {
            m_checklist->kilometresText = text;
            onEdited();
        });
    }
    m_backwards = coloured(plain(CV::small(this).label(
                               QStringLiteral("That is lower than the last reading ") + brandName
                                   + QStringLiteral(" has. Check it, then carry on if it is "
                                                    "right — a replaced meter does read "
                                                    "lower."),
                               body)),
                           kWarning);
    column->addWidget(m_backwards);
    setChild(body);
    // Runs after the warning label is created, because refresh() sets its visibility.
    refresh();
}

void PrestartMetersCard::refresh()
{
    // Written only when it differs: setText() moves the cursor to the end, which would disturb
    // someone typing in the middle of the number.
    if (m_hours && m_hours->text() != m_checklist->hoursText)
        m_hours->setText(m_checklist->hoursText);
    if (m_kilometres && m_kilometres->text() != m_checklist->kilometresText)
        m_kilometres->setText(m_checklist->kilometresText);
    m_backwards->setVisible(m_checklist->metersLookBackwards());
}

PrestartObserverCard::PrestartObserverCard(std::shared_ptr<PrestartChecklist> checklist,
                                           std::function<void()> onEdited, QWidget *parent)
    : CVCard(nullptr, parent)
    , m_checklist(std::move(checklist))
    , m_onEdited(std::move(onEdited))
{
    setObjectName(QStringLiteral("prestart-observer"));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(prestartLabel(&CV::heading, QStringLiteral("Observer"), body));
    column->addWidget(prestartLabel(&CV::small, QStringLiteral("Required for this guide."), body));
    m_none = coloured(plain(CV::small(this).label(
                          QStringLiteral("No observers have been synced to this device."), body)),
                      kFail);
    column->addWidget(m_none);
    m_choice = new QComboBox(body);
    m_choice->setPlaceholderText(QStringLiteral("Choose an observer"));
    // activated is sent only when the user picks an entry, so the index set in refresh() does not
    // write back to the checklist.
    connect(m_choice, &QComboBox::activated, this, [this](int index) {
        m_checklist->observerId = m_choice->itemData(index).toLongLong();
        m_onEdited();
    });
    column->addWidget(m_choice);
    setChild(body);
    refresh();
}

void PrestartObserverCard::refresh()
{
    const QList<CachedObserver> &observers = m_checklist->observers;
    m_none->setVisible(observers.isEmpty());
    m_choice->setVisible(!observers.isEmpty());
    if (m_choice->count() != observers.size()) {
        m_choice->clear();
        // Each entry carries the observer's id as its data, which the handler and the search below
        // use. A blank name is shown by id, for example "Operator 12".
        for (const CachedObserver &observer : observers)
            m_choice->addItem(observer.name.trimmed().isEmpty()
                                  ? QStringLiteral("Operator ") + QString::number(observer.id)
                                  : observer.name,
                              observer.id);
    }
    // Without a choice, or with an id that is not in the list, this is -1, and the box shows its
    // placeholder.
    const int chosen = m_checklist->observerId
        ? m_choice->findData(QVariant::fromValue(*m_checklist->observerId))
        : -1;
    if (m_choice->currentIndex() != chosen)
        m_choice->setCurrentIndex(chosen);
}

PrestartDocumentsCard::PrestartDocumentsCard(std::shared_ptr<PrestartChecklist> checklist,
                                             std::function<void(int)> open,
                                             std::function<void()> onEdited, QWidget *parent)
    : CVCard(nullptr, parent)
    , m_checklist(std::move(checklist))
{
    setObjectName(QStringLiteral("prestart-documents"));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(prestartLabel(&CV::heading, QStringLiteral("Documents"), body));
    column->addWidget(prestartLabel(
        &CV::small, QStringLiteral("Open each document, then confirm you have read it."), body));
    const QList<CachedDocument> documents = m_checklist->documents();
    for (int i = 0; i < documents.size(); ++i) {
        const CachedDocument &document = documents[i];
        const QString title = document.title && !document.title->isEmpty()
            ? *document.title
            : QStringLiteral("Document ") + QString::number(document.id);
        // The button passes the document's position, not its id, so `open` has to look it up in
        // the same documents() list.
        auto *button = new CVButton(
            title, [open, i] { open(i); }, body);
        button->setObjectName(QStringLiteral("prestart-document-") + QString::number(document.id));
        button->setQuiet(true);
        column->addWidget(button);
        // Buttons and boxes are added once per document in list order, because refresh() finds
        // them by position.
        m_buttons.append(button);
        auto *box = new QCheckBox(body);
        const qint64 id = document.id;
        // clicked is sent for the user's click but not for setChecked(), so refresh() leaves
        // signedDocuments untouched. The id is copied because `document` does not outlive the
        // constructor.
        connect(box, &QCheckBox::clicked, this, [this, id, onEdited](bool checked) {
            if (checked)
                m_checklist->signedDocuments.insert(id);
            else
                m_checklist->signedDocuments.remove(id);
            onEdited();
        });
        column->addWidget(box);
        m_boxes.append(box);
        if (document.requiredToBeYes)
            column->addWidget(
                coloured(plain(CV::small(this).label(QStringLiteral("Required"), body)), kFail));
    }
    // The theme callback set up next calls refresh(), so the buttons and boxes are all in place
    // before it is registered.
    setChild(body);
    // The buttons take the accent colour of the theme in force.
    followPrestartTheme(this, [this] { refresh(); });
}

void PrestartDocumentsCard::refresh()
{
    const QList<CachedDocument> documents = m_checklist->documents();
    for (int i = 0; i < documents.size(); ++i) {
        const qint64 id = documents[i].id;
        const bool opened = m_checklist->openedDocuments.contains(id);
        m_buttons[i]->setColour(opened ? kPass : CV::accent(this));
        m_buttons[i]->setIconName(opened ? QStringLiteral("check_circle_outline")
                                         : QStringLiteral("picture_as_pdf"));
        // The box stays locked until the document has been opened, the same rule applyDraft()
        // follows when it restores signed documents.
        m_boxes[i]->setEnabled(opened);
        m_boxes[i]->setChecked(m_checklist->signedDocuments.contains(id));
        m_boxes[i]->setText(opened ? QStringLiteral("I have read this document")
                                   : QStringLiteral("Open it to confirm"));
    }
}

PrestartSignatureCard::PrestartSignatureCard(std::shared_ptr<PrestartChecklist> checklist,
                                             QWidget *parent)
    : CVCard(nullptr, parent)
{
    setObjectName(QStringLiteral("prestart-signature"));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->addWidget(prestartLabel(&CV::heading, QStringLiteral("Signature"), body), 1);
    // The checklist owns the controller and this card does not keep the checklist, so the pointer
    // holds only while someone else keeps it alive. The Clear button therefore checks a QPointer
    // before using it.
    SignatureController *signature = &checklist->signature();
    CVButton *clear = prestartTextButton(
        QStringLiteral("Clear"),
        [signature = QPointer(signature)] {
            if (signature)
                signature->clear();
        },
        body);
    // Sets the state for a signature that may already exist; later changes arrive through the
    // signal.
    clear->setEnabled(signature->isNotEmpty());
    // Using the button as context ends the connection when the button is deleted. The plain
    // pointer is enough here, because the controller is the one sending the signal.
    connect(signature, &SignatureController::changed, clear,
            [clear, signature] { clear->setEnabled(signature->isNotEmpty()); });
    header->addWidget(clear);
    column->addLayout(header);
    column->addWidget(prestartLabel(&CV::small, QStringLiteral("Required for this guide."), body));
    // The pad works on the checklist's own controller, so a drawn signature is what
    // blockedReason() and canSubmit() look at, with no copying back.
    column->addWidget(new SignaturePad(signature, SignaturePad::defaultHeight, body));
    setChild(body);
}
