/*
 * Shows the state of one checklist's draft and passes the operator's answers to the shared
 * PrestartDraftController. The constructor builds the loading bar, offer, status line and problem
 * row once; refresh() then reads the controller again and only shows, hides or relabels them. No
 * draft state is kept here, and nothing here connects to the controller's changed() signal, so the
 * owner has to call refresh() after a change. Button presses go straight to the controller and
 * change no widget themselves.
 */
#include "app/prestart/checklist/prestart_draft_notice.h"

#include "app/prestart/checklist/prestart_draft_controller.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Day and month carry no leading zero but the clock does: day 5 of month 3 at five past nine reads
// 5/3, the year, then 09:05, in local time.
QString offerTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1/%2/%3 %4")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.toString(QStringLiteral("HH:mm")));
}

} // namespace

// `signAgain` must hold a callable, since statusText() calls it without a check. The button
// lambdas capture `this`; the buttons are descendants of this widget and go with it.
PrestartDraftNotice::PrestartDraftNotice(std::shared_ptr<PrestartDraftController> drafts,
                                         std::function<bool()> signAgain, QWidget *parent)
    : QWidget(parent)
    , m_drafts(std::move(drafts))
    , m_signAgain(std::move(signAgain))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 0);
    m_loading = new QProgressBar(this);
    m_loading->setObjectName(QStringLiteral("prestart-draft-loading"));
    // An empty range turns the bar into a busy indicator, as loading has no measurable progress.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedHeight(3);
    column->addWidget(m_loading);

    m_offer = new QWidget(this);
    auto *offer = new QVBoxLayout(m_offer);
    offer->setContentsMargins(0, 0, 0, 0);
    m_offerText = prestartLabel(&CV::small, QString(), m_offer);
    offer->addWidget(m_offerText);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_resume = new CVButton(
        QStringLiteral("Resume draft"), [this] { m_drafts->resume(); }, m_offer);
    m_resume->setObjectName(QStringLiteral("prestart-draft-resume"));
    m_resume->setIconName(QStringLiteral("restore"));
    m_resume->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_discard = prestartTextButton(
        QStringLiteral("Discard draft"), [this] { m_drafts->removeSavedDraft(); }, m_offer);
    m_discard->setObjectName(QStringLiteral("prestart-draft-discard"));
    buttons->addWidget(m_resume);
    buttons->addWidget(m_discard);
    buttons->addStretch(1);
    offer->addLayout(buttons);
    column->addWidget(m_offer);

    m_status = prestartLabel(&CV::small, QString(), this);
    m_status->setObjectName(QStringLiteral("prestart-draft-status"));
    column->addWidget(m_status);

    m_problem = new QWidget(this);
    auto *problem = new QHBoxLayout(m_problem);
    problem->setContentsMargins(0, 0, 0, 0);
    problem->setSpacing(8);
    m_message = prestartLabel(&CV::small, QString(), m_problem);
    m_message->setObjectName(QStringLiteral("prestart-draft-message"));
    // The stretch gives the message all spare width, so the buttons stay at the right end.
    problem->addWidget(m_message, 1);
    problem->addWidget(prestartTextButton(
        QStringLiteral("Retry"), [this] { m_drafts->retry(); }, m_problem));
    // The offer's discard button is hidden when a draft could not be read, because nothing is on
    // offer then; this one takes its place in the problem row.
    m_discardUnreadable = prestartTextButton(
        QStringLiteral("Discard draft"), [this] { m_drafts->removeSavedDraft(); }, m_problem);
    problem->addWidget(m_discardUnreadable);
    column->addWidget(m_problem);
    refresh();
}

// The first case that applies wins: an offer silences the line, a running or pending save comes
// before the last saved time, and with neither the text is empty.
QString PrestartDraftNotice::statusText() const
{
    if (m_drafts->savedDraft())
        return {};
    if (m_drafts->writing() || m_drafts->savePending())
        return QStringLiteral("Saving draft on this device…");
    if (const std::optional<QDateTime> &saved = m_drafts->savedAt()) {
        QString text = QStringLiteral("Draft saved on this device · ")
            + saved->toLocalTime().toString(QStringLiteral("HH:mm"));
        // `signAgain` is asked only for a resumed draft, giving for example "Draft saved on this
        // device · 14:05 · Sign again before completing".
        if (m_drafts->resumed() && m_signAgain())
            text += QStringLiteral(" · Sign again before completing");
        return text;
    }
    return {};
}

void PrestartDraftNotice::refresh()
{
    // While drafts are kept, saving may start after any answer: its line is
    // there from the start, so that the cards never move under the pointer.
    const bool keepsDrafts = m_drafts->scope().has_value();
    setVisible(keepsDrafts || m_drafts->noticeShown());
    m_loading->setVisible(m_drafts->loading());
    const std::optional<PrestartDraft> &offered = m_drafts->savedDraft();
    m_offer->setVisible(offered.has_value());
    if (offered)
        m_offerText->setText(QStringLiteral("Saved draft · ") + offerTime(offered->savedAt));
    // Both answers are locked while a resume runs, so a second press cannot start another one or
    // remove the draft being resumed.
    m_resume->setEnabled(!m_drafts->resuming());
    m_discard->setEnabled(!m_drafts->resuming());
    const QString status = statusText();
    // A blank keeps the line's height while there is nothing to say.
    m_status->setText(status.isEmpty() && keepsDrafts ? QStringLiteral(" ") : status);
    m_status->setVisible(keepsDrafts || !status.isEmpty());
    const std::optional<QString> &message = m_drafts->message();
    m_problem->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    // It sits inside the problem row, so it also needs a message to be seen; without a scope there
    // is no stored draft to name for removal.
    m_discardUnreadable->setVisible(m_drafts->readFailed() && m_drafts->scope());
}
