#include "app/asset_inspector/cameras/dashcam_capture_form.h"

#include "app/asset_inspector/cameras/dashcam_action_button.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_progress_indicator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kErrorRed(0xc0, 0x39, 0x2b);

HistoryInstant currentInstant()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
}

// An optional sign and decimal digits, or a 0x prefix and hexadecimal ones.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression pattern(u"^([+-]?)(?:([0-9]+)|0[xX]([0-9a-fA-F]+))$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength(2) + match.capturedLength(3) > 12)
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = match.hasCaptured(2) && match.capturedLength(2) > 0
        ? match.captured(2).toLongLong(&ok, 10)
        : match.captured(3).toLongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return match.captured(1) == u"-" ? -magnitude : magnitude;
}

QLabel *label(QWidget *parent, const QString &text, const QString &name = {})
{
    auto *line = new QLabel(text, parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    if (!name.isEmpty())
        line->setObjectName(name);
    return line;
}

QLabel *muted(QWidget *parent, const QString &text)
{
    QLabel *line = label(parent, text);
    // A style sheet of its own: the hosts' sheets colour every label.
    line->setStyleSheet(u"color: %1;"_s.arg(CV::muted(parent).name()));
    return line;
}

} // namespace

QString newDashcamRequestToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void DashcamCaptureFormModel::open(DashcamMediaType type, const DashcamLibrary &library,
                                   std::optional<DashcamSource> filterSource, HistoryInstant now)
{
    m_captureType = type;
    m_source = filterSource && library.sources.contains(*filterSource) ? *filterSource
                                                                       : library.sources.first();
    m_requestToken = newDashcamRequestToken();
    m_error.reset();
    m_startText = dashcamDateTime(now).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    m_durationText = QString::number(library.durationDefaultSeconds);
}

void DashcamCaptureFormModel::close()
{
    m_captureType.reset();
    m_requestToken.reset();
    m_error.reset();
}

void DashcamCaptureFormModel::chooseSource(DashcamSource source)
{
    m_source = source;
    m_requestToken = newDashcamRequestToken();
    m_error.reset();
}

void DashcamCaptureFormModel::setStartText(const QString &text)
{
    m_startText = text;
    m_requestToken = newDashcamRequestToken();
}

void DashcamCaptureFormModel::setDurationText(const QString &text)
{
    m_durationText = text;
    m_requestToken = newDashcamRequestToken();
}

std::optional<DashcamCaptureDraft> DashcamCaptureFormModel::draft(const DashcamLibrary &library,
                                                                  HistoryInstant now)
{
    if (!m_captureType)
        return std::nullopt;
    DashcamCaptureDraft draft;
    draft.mediaType = *m_captureType;
    draft.source = m_source;
    if (draft.mediaType == DashcamMediaType::video) {
        QString start = m_startText.trimmed();
        if (!start.endsWith(u'Z'))
            start += u'Z';
        try {
            draft.startAt = dashcamTimestamp(start);
        } catch (const std::exception &) {
            m_error = u"Enter a valid UTC start: YYYY-MM-DDTHH:MM:SS."_s;
            return std::nullopt;
        }
        const std::optional<qint64> duration = wholeNumber(m_durationText.trimmed());
        if (!duration || *duration < library.durationMinSeconds
            || *duration > library.durationMaxSeconds) {
            m_error = u"Choose a duration from %1 to %2 seconds."_s.arg(library.durationMinSeconds)
                          .arg(library.durationMaxSeconds);
            return std::nullopt;
        }
        draft.durationSeconds = int(*duration);
        if (!library.earliestRequestAt || *draft.startAt < *library.earliestRequestAt
            || *draft.startAt > now) {
            m_error = u"Choose a time in the available range, at or before now."_s;
            return std::nullopt;
        }
    }
    if (!m_requestToken)
        m_requestToken = newDashcamRequestToken();
    draft.requestToken = *m_requestToken;
    return draft;
}

QList<DashcamCaptureRequest> dashcamRequests(const std::optional<DashcamLibrary> &library,
                                             const QHash<QString, DashcamCaptureRequest> &submitted)
{
    if (!library)
        return {};
    QList<DashcamCaptureRequest> requests;
    for (const DashcamCaptureRequest &request : library->requests)
        requests.append(submitted.value(request.id, request));
    for (const DashcamCaptureRequest &request : submitted) {
        const bool listed = std::any_of(
            library->requests.cbegin(), library->requests.cend(),
            [&request](const DashcamCaptureRequest &held) { return held.id == request.id; });
        if (!listed)
            requests.append(request);
    }
    std::stable_sort(requests.begin(), requests.end(),
                     [](const DashcamCaptureRequest &a, const DashcamCaptureRequest &b) {
                         return a.requestedAt > b.requestedAt;
                     });
    return requests;
}

DashcamCaptureForm::DashcamCaptureForm(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"dashcam-capture"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    rebuild();
}

void DashcamCaptureForm::setLibrary(const std::optional<DashcamLibrary> &library,
                                    std::optional<DashcamSource> filterSource)
{
    m_library = library;
    m_filterSource = filterSource;
    if (!m_library || !m_library->capabilities.canRequest)
        m_model.close();
    rebuild();
}

void DashcamCaptureForm::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    if (submitting)
        m_model.setError(std::nullopt);
    rebuild();
}

void DashcamCaptureForm::finishSubmission()
{
    m_submitting = false;
    m_model.close();
    rebuild();
}

void DashcamCaptureForm::failSubmission(const QString &message)
{
    m_submitting = false;
    m_model.setError(message);
    rebuild();
}

void DashcamCaptureForm::reset()
{
    m_submitting = false;
    m_model.close();
    rebuild();
}

void DashcamCaptureForm::openCapture(DashcamMediaType type)
{
    if (!m_library || !m_library->capabilities.canRequest || m_submitting)
        return;
    m_model.open(type, *m_library, m_filterSource, currentInstant());
    rebuild();
    Q_EMIT opened();
}

void DashcamCaptureForm::submit()
{
    if (m_submitting || !m_library || !m_library->capabilities.canRequest || !m_model.captureType())
        return;
    const std::optional<DashcamCaptureDraft> draft = m_model.draft(*m_library, currentInstant());
    if (!draft) {
        rebuild();
        return;
    }
    Q_EMIT submitRequested(*draft);
}

void DashcamCaptureForm::rebuild()
{
    const bool canRequest = m_library && m_library->capabilities.canRequest;
    if (!m_buttons) {
        m_buttons = new QWidget(this);
        auto *row = new QHBoxLayout(m_buttons);
        row->setContentsMargins(0, 0, 0, 0);
        auto *photo = new DashcamActionButton(u"Snapshot"_s, u"photo_camera"_s,
                                              DashcamActionButton::Style::outlined, m_buttons);
        photo->setObjectName(u"dashcam-request-photo"_s);
        connect(photo, &QAbstractButton::clicked, this,
                [this] { openCapture(DashcamMediaType::photo); });
        m_photoButton = photo;
        auto *video = new DashcamActionButton(u"Request clip"_s, u"videocam"_s,
                                              DashcamActionButton::Style::filled, m_buttons);
        video->setObjectName(u"dashcam-request-video"_s);
        connect(video, &QAbstractButton::clicked, this,
                [this] { openCapture(DashcamMediaType::video); });
        m_videoButton = video;
        row->addWidget(photo);
        row->addWidget(video);
        row->addStretch(1);
        m_layout->addWidget(m_buttons);
    }
    m_buttons->setVisible(canRequest);
    m_photoButton->setEnabled(!m_submitting);
    m_videoButton->setEnabled(!m_submitting);
    // The card may hold the control whose signal got us here.
    if (m_card) {
        m_card->hide();
        m_layout->removeWidget(m_card);
        m_card->deleteLater();
    }
    if (canRequest && m_model.captureType()) {
        m_card = buildCard();
        m_layout->addWidget(m_card);
    }
}

QWidget *DashcamCaptureForm::buildCard()
{
    const DashcamLibrary &library = *m_library;
    const bool clip = m_model.captureType() == DashcamMediaType::video;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel *title = label(content, clip ? u"Request a recorded clip"_s : u"Request a snapshot"_s,
                          u"dashcam-capture-title"_s);
    QFont heading = title->font();
    heading.setWeight(QFont::DemiBold);
    title->setFont(heading);
    column->addWidget(title);

    auto *chips = new QHBoxLayout;
    // The chosen camera in the accent, so that it reads as chosen in every
    // style and theme.
    const QColor accent = CV::accent(this);
    const QString chipStyle
        = u"QPushButton { border: 1px solid %1; border-radius: 10px; padding: 4px 14px; }"
          " QPushButton:checked { border-color: %2; background: %3; color: %2; }"_s.arg(
              CV::border(this).name(), accent.name(),
              QColor(accent.red(), accent.green(), accent.blue(), 36).name(QColor::HexArgb));
    for (const DashcamSource source : library.sources) {
        auto *chip = new QPushButton(dashcamSourceLabel(source), content);
        chip->setObjectName(u"dashcam-request-source-"_s + dashcamSourceCode(source));
        chip->setStyleSheet(chipStyle);
        chip->setCheckable(true);
        chip->setChecked(source == m_model.source());
        chip->setEnabled(!m_submitting);
        connect(chip, &QPushButton::clicked, this, [this, source] {
            m_model.chooseSource(source);
            rebuild();
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    if (clip) {
        column->addWidget(label(content, u"Clip start (UTC)"_s));
        auto *start = new QLineEdit(m_model.startText(), content);
        start->setObjectName(u"dashcam-request-start"_s);
        start->setPlaceholderText(u"2026-10-19T09:15:00"_s);
        start->setEnabled(!m_submitting);
        connect(start, &QLineEdit::textEdited, this,
                [this](const QString &text) { m_model.setStartText(text); });
        column->addWidget(start);
        column->addWidget(muted(content, u"YYYY-MM-DDTHH:MM:SS · UTC"_s));
        column->addWidget(label(content, u"Duration (seconds)"_s));
        auto *duration = new QLineEdit(m_model.durationText(), content);
        duration->setObjectName(u"dashcam-request-duration"_s);
        duration->setInputMethodHints(Qt::ImhDigitsOnly);
        duration->setEnabled(!m_submitting);
        connect(duration, &QLineEdit::textEdited, this,
                [this](const QString &text) { m_model.setDurationText(text); });
        column->addWidget(duration);
        column->addWidget(muted(
            content,
            u"%1–%2 seconds"_s.arg(library.durationMinSeconds).arg(library.durationMaxSeconds)));
        if (library.earliestRequestAt)
            column->addWidget(muted(content,
                                    u"Available start: "_s
                                        + dashcamTimeText(*library.earliestRequestAt, true)
                                        + u" or later."_s));
        column->addWidget(muted(content,
                                u"Enter UTC time. Your account timezone is "_s
                                    + library.capabilities.accountTimezone + u"."_s));
    }
    column->addWidget(
        muted(content,
              clip ? u"The clip is retrieved from the camera. Delivery can take several minutes "
                     "or wait until the tracker reconnects."_s
                   : u"A new photo is taken when the camera responds. Historical snapshots "
                     "cannot be requested."_s));
    if (m_model.source() == DashcamSource::both)
        column->addWidget(muted(content, u"Front and rear files may arrive separately."_s));
    if (m_model.error()) {
        QLabel *error = label(content, *m_model.error(), u"dashcam-request-error"_s);
        error->setStyleSheet(u"color: %1;"_s.arg(kErrorRed.name()));
        column->addWidget(error);
    }

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, content);
    cancel->setObjectName(u"dashcam-cancel-request"_s);
    cancel->setEnabled(!m_submitting);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_model.close();
        rebuild();
    });
    actions->addWidget(cancel);
    if (m_submitting)
        actions->addWidget(new CVProgressIndicator(14, 2, CV::accent(this), content));
    const QString submitText = m_submitting ? u"Requesting…"_s
        : clip                              ? u"Request clip"_s
                                            : u"Request snapshot"_s;
    auto *send = new DashcamActionButton(submitText, m_submitting ? QString() : u"send"_s,
                                         DashcamActionButton::Style::filled, content);
    send->setObjectName(u"dashcam-submit-request"_s);
    send->setEnabled(!m_submitting);
    connect(send, &QAbstractButton::clicked, this, [this] { submit(); });
    actions->addWidget(send);
    column->addLayout(actions);

    auto *card = new CVCard(content, this);
    card->setObjectName(u"dashcam-capture-form"_s);
    return card;
}
