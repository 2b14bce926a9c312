/*
 * Shows capture requests as a column of cards, rebuilt from scratch on each setRequests() call.
 * Nothing of the list is kept: each card copies the texts it needs, so a change in a request
 * appears only when the list is set again. Cards follow the order of the list, without sorting.
 */
#include "app/asset_inspector/cameras/dashcam_requests_view.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kFailedRed(0xc0, 0x39, 0x2b);

QLabel *line(QWidget *parent, const QString &text, const QString &name,
             std::optional<QColor> colour = std::nullopt, bool strong = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A style sheet of its own: the hosts' sheets colour every label.
    if (colour)
        label->setStyleSheet(u"color: %1;"_s.arg(colour->name()));
    if (strong) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

// Words a request's progress, unlike dashcamStatusText(), which words a media item and also looks
// at whether its file exists.
QString statusText(DashcamStatus status)
{
    switch (status) {
    case DashcamStatus::pending:
        return u"Waiting for camera"_s;
    case DashcamStatus::receiving:
        return u"Preparing capture"_s;
    case DashcamStatus::received:
        return u"Received"_s;
    case DashcamStatus::failed:
        // Leaves the switch for the shared return below; without a default case, a compiler can
        // warn about a status that is added later but not handled.
        break;
    }
    return u"Capture failed"_s;
}

} // namespace

DashcamRequestsView::DashcamRequestsView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"dashcam-requests"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    // Starts with the empty card, so the view is never blank before the first list arrives. It
    // needs m_layout, which the initialiser list has already set.
    setRequests({});
}

void DashcamRequestsView::setRequests(const QList<DashcamCaptureRequest> &requests)
{
    // Taking an item out of the layout doesn't delete its widget, so the two are freed separately.
    // deleteLater() keeps the widget alive until control returns to the event loop, in case one of
    // its own events led here.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (requests.isEmpty()) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(line(content, u"No capture requests"_s, u"dashcam-requests-empty"_s,
                               std::nullopt, true));
        column->addWidget(line(content,
                               u"New capture requests stay here while you browse the library."_s,
                               u"dashcam-requests-empty-text"_s, CV::muted(this)));
        m_layout->addWidget(new CVCard(content, this));
        return;
    }
    m_layout->addWidget(
        line(this, u"Recent requests"_s, u"dashcam-requests-heading"_s, std::nullopt, true));
    for (const DashcamCaptureRequest &request : requests)
        m_layout->addWidget(requestCard(request));
}

QWidget *DashcamRequestsView::requestCard(const DashcamCaptureRequest &request)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // Only clips carry a length in the title: 15 gives "15 second clip", and a clip without a
    // duration reads "0 second clip".
    const QString what = request.mediaType == DashcamMediaType::photo
        ? u"Snapshot"_s
        : QString::number(request.requestedDurationSeconds.value_or(0)) + u" second clip"_s;
    column->addWidget(line(content, dashcamSourceLabel(request.source) + u" · "_s + what,
                           u"dashcam-request-title"_s, std::nullopt, true));
    // Decides both the red status line here and the closing explanation further down.
    const bool failed = request.status == DashcamStatus::failed;
    column->addWidget(line(content, statusText(request.status), u"dashcam-request-status"_s,
                           failed ? kFailedRed : CV::accent(this)));
    const QColor muted = CV::muted(this);
    column->addWidget(line(content, u"Requested "_s + dashcamTimeText(request.requestedAt),
                           u"dashcam-request-time"_s, muted));
    // The start time is optional, and its line is left out when the request has none.
    if (request.requestedStartAt)
        column->addWidget(line(content,
                               u"Clip start "_s + dashcamTimeText(*request.requestedStartAt, true),
                               u"dashcam-request-start-time"_s, muted));
    if (request.status == DashcamStatus::pending)
        column->addWidget(line(content,
                               u"Delivery may take minutes or wait for the tracker to reconnect."_s,
                               u"dashcam-request-hint"_s, muted));
    // A request for both cameras expects two files, so one media id so far reads "1 of 2 camera
    // files received." This line doesn't depend on the status: a failed request still shows how
    // many files arrived.
    if (request.source == DashcamSource::both)
        column->addWidget(line(
            content, QString::number(request.mediaIds.size()) + u" of 2 camera files received."_s,
            u"dashcam-request-files"_s, muted));
    if (failed)
        column->addWidget(line(content,
                               u"The capture was not received. You can prepare a new request."_s,
                               u"dashcam-request-failed"_s, muted));
    auto *card = new CVCard(content, this);
    // The id in the name lets a single request's card be found among its siblings.
    card->setObjectName(u"dashcam-request-"_s + request.id);
    return card;
}
