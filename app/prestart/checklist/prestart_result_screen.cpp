/*
 * Builds the page shown after a pre-start, with its colour, icon, title and notes all chosen from
 * the outcome. The constructor lays out the whole page once, and afterwards only the upload note
 * and its icon change. If the caller supplies a sent callback, a one-second timer asks it until it
 * returns true, then the note switches to its sent wording and polling ends. Without that callback
 * the page stays as first built.
 */
#include "app/prestart/checklist/prestart_result_screen.h"

#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The failed case breaks out to the return after the switch, so a value outside the listed ones
// also gets the most severe icon. colourOf, titleOf and explanationOf follow the same pattern,
// which keeps the parts of the page in agreement.
QString iconOf(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("check_circle");
    case PrestartOutcome::successNo:
        return QStringLiteral("warning");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral("dangerous");
}

QLabel *whiteLabel(const QString &text, int size, int weight, qreal opacity, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps an asset name or reference containing markup characters from being rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    // Opacity becomes the alpha of the text colour, cut down to a whole number: 0.9 gives 229 out
    // of 255.
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255, int(255 * opacity)));
    label->setPalette(palette);
    return label;
}

} // namespace

QColor PrestartResultScreen::colourOf(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QColor(0xFF1E8449u);
    case PrestartOutcome::successNo:
        return QColor(0xFFB9770Eu);
    case PrestartOutcome::failed:
        break;
    }
    return QColor(0xFFC0392Bu);
}

QString PrestartResultScreen::titleOf(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return QStringLiteral("Pre-start complete");
    case PrestartOutcome::successNo:
        return QStringLiteral("Defect recorded");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral("Faulty — do not operate");
}

// An empty string means there is nothing to explain, and the constructor then leaves out both the
// text and the divider.
QString PrestartResultScreen::explanationOf(PrestartOutcome outcome)
{
    switch (outcome) {
    case PrestartOutcome::success:
        return {};
    case PrestartOutcome::successNo:
        return QStringLiteral(
            "You reported a fault and that the asset can still be operated, so it may be used. "
            "The defect is on the record and maintenance will be notified. Stop and report it "
            "again if it gets worse.");
    case PrestartOutcome::failed:
        break;
    }
    return QStringLiteral(
        "This asset failed its pre-start. Do not operate it. Tag it out and tell your supervisor.");
}

// Both outcomes other than success share the defect wording, because a No is reported whether or
// not the asset can still be operated.
QString PrestartResultScreen::uploadNoteOf(PrestartOutcome outcome)
{
    return outcome == PrestartOutcome::success
        ? QStringLiteral("Saved on this device. It will upload as soon as you have signal.")
        : QStringLiteral(
            "Saved on this device. The defect will be reported as soon as you have signal.");
}

// Counterpart of uploadNoteOf with the same split, so the note keeps its subject when checkSent
// replaces it.
QString PrestartResultScreen::sentNoteOf(PrestartOutcome outcome)
{
    return outcome == PrestartOutcome::success
        ? QStringLiteral("Sent. The pre-start is on the record.")
        : QStringLiteral("Sent. The defect has been reported.");
}

PrestartResultScreen::PrestartResultScreen(const CachedAsset &asset, PrestartOutcome outcome,
                                           std::function<void()> onDone, std::function<bool()> sent,
                                           QWidget *parent)
    : QWidget(parent)
    , m_outcome(outcome)
    , m_sent(std::move(sent))
{
    setObjectName(QStringLiteral("prestart-result"));
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    // This stretch and the equal one after the card centre the content vertically and push Done to
    // the bottom edge.
    column->addStretch(1);
    column->addWidget(new CVIconView(iconOf(outcome), Qt::white, 76, body), 0, Qt::AlignHCenter);
    column->addWidget(whiteLabel(titleOf(outcome), 27, 700, 1.0, body));
    column->addWidget(
        whiteLabel(asset.name + QStringLiteral("  ·  ") + asset.reference, 15, 400, 0.9, body));

    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    const QString explanation = explanationOf(outcome);
    if (!explanation.isEmpty()) {
        QLabel *text = prestartLabel(&CV::body, explanation, cardBody);
        cardColumn->addWidget(text);
        auto *divider = new QFrame(cardBody);
        divider->setFrameShape(QFrame::HLine);
        cardColumn->addWidget(divider);
    }
    auto *uploadRow = new QHBoxLayout;
    // The icon and the note are kept as members because checkSent changes both later.
    m_noteIcon = new CVIconView(QStringLiteral("cloud_upload"), CV::brand(), 22, cardBody);
    uploadRow->addWidget(m_noteIcon);
    m_note = prestartLabel(&CV::body, uploadNoteOf(outcome), cardBody);
    m_note->setObjectName(QStringLiteral("prestart-result-upload"));
    uploadRow->addWidget(m_note, 1);
    cardColumn->addLayout(uploadRow);
    column->addWidget(new CVCard(cardBody, body));
    column->addStretch(1);

    auto *done = new CVButton(QStringLiteral("Done"), std::move(onDone), body);
    // An alpha of 56 out of 255 is about 22 percent white, so the button appears as a lighter
    // patch of the outcome's colour.
    done->setColour(QColor(255, 255, 255, 56));
    // White like the rest of the page: the theme's ink would read dark on
    // the outcome's colour showing through.
    done->setLabelColour(QColor(Qt::white));
    done->setObjectName(QStringLiteral("prestart-result-done"));
    column->addWidget(done);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PrestartScaffold(body, nullptr, colourOf(outcome), nullptr, this));

    // An empty callback leaves m_poll unset. checkSent is therefore reached only when both the
    // callback and the timer exist, and it uses them without checking.
    if (!m_sent)
        return;
    // The screen owns the timer, so polling also ends when the screen is destroyed.
    m_poll = new QTimer(this);
    m_poll->setInterval(std::chrono::seconds(1));
    connect(m_poll, &QTimer::timeout, this, &PrestartResultScreen::checkSent);
    m_poll->start();
    // Checks at once, so a record that has already been sent does not show the waiting note for
    // the first second. The timer has to exist by now because checkSent stops it.
    checkSent();
}

void PrestartResultScreen::checkSent()
{
    // The flag is tested first, so the callback is not asked again once it has returned true. The
    // change goes one way: the note never returns to the waiting text.
    if (m_sentShown || !m_sent())
        return;
    m_sentShown = true;
    m_poll->stop();
    m_note->setText(sentNoteOf(m_outcome));
    m_noteIcon->setIconName(QStringLiteral("cloud_done"));
}
