/*
 * Shows one media item as a tappable summary that can open a preview beneath it. The constructor
 * builds the fixed widgets once and then calls update, which is also the way later changes come
 * in: it stores the record, rewrites the texts and passes the open and active flags to
 * updatePreview. That step drops, keeps or rebuilds the preview, which holds either a viewer or a
 * status card, followed by detail lines. The row does not change its own open state: a tap goes
 * out through the supplied actions, which also make the viewer and show the location.
 */
#include "app/asset_inspector/cameras/dashcam_library_row.h"

#include "app/asset_inspector/cameras/dashcam_icon_label.h"
#include "app/asset_inspector/cameras/dashcam_media_viewer.h"
#include "app/asset_inspector/cameras/dashcam_panel_state.h"
#include "app/asset_inspector/cameras/dashcam_panel_text.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Worded for items that cannot be viewed; a received one gets here only when it has no media path.
QString previewText(const DashcamMedia &media)
{
    switch (media.status) {
    case DashcamStatus::pending:
        return u"This capture is waiting for the camera. It is not ready to view."_s;
    case DashcamStatus::receiving:
        return u"The capture is being received or prepared for playback."_s;
    case DashcamStatus::received:
        return u"This capture is not available to open."_s;
    case DashcamStatus::failed:
        break;
    }
    return u"This capture was not received successfully."_s;
}

// Both tests are needed, as the library reader accepts a received item without a path.
bool viewable(const DashcamMedia &media)
{
    return media.status == DashcamStatus::received && media.mediaPath.has_value();
}

// A flat button whose content is a layout of labels: sized by that layout.
class RowTap : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // A push button sizes itself from its own text and icon, which are empty here, so the size
    // questions go to the layout instead.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

} // namespace

DashcamLibraryRow::DashcamLibraryRow(const DashcamMedia &media, Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    // Must be set before update runs, because the style sheet there selects the row by this name.
    // The name is not changed later, so a row should stay with one media id.
    setObjectName(u"dashcam-library-item-"_s + media.id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    m_tap = new RowTap(this);
    m_tap->setObjectName(u"dashcam-capture-"_s + media.id);
    QSizePolicy tapPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the surrounding layout would not ask for a height by width, and wrapped
    // text could be cut off.
    tapPolicy.setHeightForWidth(true);
    m_tap->setSizePolicy(tapPolicy);
    m_tap->setFlat(true);
    m_tap->setCheckable(true);
    m_tap->setCursor(Qt::PointingHandCursor);
    m_tap->setStyleSheet(u"QPushButton { border: none; text-align: left; padding: 0; }"_s);
    auto *summary = new QHBoxLayout(m_tap);
    summary->setContentsMargins(0, 0, 0, 0);
    m_kind = new DashcamIconLabel(QString(), 22, m_tap);
    summary->addWidget(m_kind, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_title = dashcamLabel(m_tap, u"dashcam-item-title"_s, {}, true);
    m_time = dashcamLabel(m_tap, u"dashcam-item-time"_s, {});
    m_state = dashcamLabel(m_tap, u"dashcam-item-state"_s, {}, false, true);
    for (QLabel *label : {m_title, m_time, m_state}) {
        // Clicks and hovering pass through to the button, so the whole summary acts as one target.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(label);
    }
    summary->addLayout(lines, 1);
    m_chevron = new DashcamIconLabel(u"expand_more"_s, 22, m_tap);
    summary->addWidget(m_chevron, 0, Qt::AlignVCenter);
    for (QWidget *icon : {static_cast<QWidget *>(m_kind), static_cast<QWidget *>(m_chevron)})
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button also flips its own checked state on a click; the next update sets it again from
    // the open flag.
    connect(m_tap, &QPushButton::clicked, this, [this] { m_actions.toggle(); });
    column->addWidget(m_tap);
    // Comes last because it writes to each of the widgets made above. A new row starts closed and
    // inactive.
    update(media, false, false);
}

void DashcamLibraryRow::update(const DashcamMedia &media, bool open, bool active)
{
    m_media = media;
    const bool video = media.mediaType == DashcamMediaType::video;
    m_kind->setIcon(video ? u"videocam"_s : u"photo_camera"_s);
    m_title->setText(dashcamSourceLabel(media.source) + u" · "_s
                     + (video ? u"Video clip"_s : u"Photo"_s));
    // Falls back to the request time while there is no capture time, and the wording says which of
    // the two is shown.
    m_time->setText(media.capturedAt ? u"File finalized "_s + dashcamTimeText(*media.capturedAt)
                                     : u"Requested "_s + dashcamTimeText(media.requestedAt));
    m_state->setText(media.triggerLabel.value_or(u"Capture"_s) + u" · "_s
                     + dashcamStatusText(media));
    m_tap->setChecked(open);
    m_tap->setAccessibleDescription(open ? u"expanded"_s : u"collapsed"_s);
    m_chevron->setIcon(open ? u"expand_less"_s : u"expand_more"_s);
    const QColor tint = CV::accent(this);
    // Selecting by name keeps the background and rounded corners off the child widgets. The open
    // tint has an alpha of 30 out of 255, about 12% accent.
    setStyleSheet(u"#%1 { background: %2; border-radius: 10px; }"_s.arg(
        objectName(),
        open ? QColor(tint.red(), tint.green(), tint.blue(), 30).name(QColor::HexArgb)
             : u"rgba(128,128,128,20)"_s));
    // Relies on m_media, which was stored at the top of this method.
    updatePreview(open, active);
}

void DashcamLibraryRow::updatePreview(bool open, bool active)
{
    // Deleting the preview also deletes its children, the viewer among them, so reopening the row
    // starts with a new viewer.
    if (!open) {
        delete m_preview;
        return;
    }
    // A viewer stays while its item stays viewable; it decides itself
    // whether a new path means a new download.
    if (m_viewer && viewable(m_media)) {
        m_viewer->setMedia(m_media);
        m_viewer->setActive(active);
        // The details are rebuilt even though the viewer stays, since the new record may have
        // gained a trigger time, duration or position.
        refreshDetails();
        return;
    }
    // Reached on first opening, when an item changes between viewable and not, and on each update
    // of an open item that shows a card, so the card's text follows the status.
    delete m_preview;
    m_preview = new QWidget(this);
    m_preview->setObjectName(u"dashcam-inline-preview-"_s + m_media.id);
    auto *column = new QVBoxLayout(m_preview);
    column->setContentsMargins(0, 0, 0, 0);
    if (viewable(m_media)) {
        m_viewer = m_actions.makeViewer(m_media);
        // The preview becomes the owner, so the viewer goes when the preview is deleted.
        m_viewer->setParent(m_preview);
        column->addWidget(m_viewer);
        m_viewer->setActive(active);
    } else {
        column->addWidget(statusCard());
    }
    m_details = new QVBoxLayout;
    column->addLayout(m_details);
    refreshDetails();
    // The cast holds because the constructor gives the row a QVBoxLayout. Appending puts the
    // preview below the summary.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_preview);
}

// Needs m_preview to exist already, as the card is created as its child.
QWidget *DashcamLibraryRow::statusCard()
{
    const bool failed = m_media.status == DashcamStatus::failed;
    QWidget *card
        = dashcamMessageCard(failed ? u"error"_s : u"hourglass_empty"_s, dashcamStatusText(m_media),
                             previewText(m_media), nullptr, m_preview);
    card->setObjectName(u"dashcam-preview-card"_s);
    return card;
}

void DashcamLibraryRow::refreshDetails()
{
    // takeAt hands over the layout item, which does not own its widget, so both are deleted, the
    // widget first while the item can still name it.
    while (QLayoutItem *item = m_details->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_media.triggerAt)
        m_details->addWidget(dashcamLabel(m_preview, u"dashcam-trigger"_s,
                                          u"Trigger "_s + dashcamTimeText(*m_media.triggerAt)));
    // The reader accepts a duration of 0, which is treated here like a missing one and gets no
    // line.
    if (m_media.mediaType == DashcamMediaType::video && m_media.durationSeconds.value_or(0) > 0)
        m_details->addWidget(
            dashcamLabel(m_preview, u"dashcam-duration"_s,
                         QString::number(*m_media.durationSeconds) + u" second clip"_s));
    if (m_media.latitude && m_media.longitude) {
        auto *show = new QPushButton(u"Show capture location"_s, m_preview);
        show->setObjectName(u"dashcam-show-location"_s);
        show->setFlat(true);
        connect(show, &QPushButton::clicked, this, [this] { m_actions.showLocation(); });
        m_details->addWidget(show, 0, Qt::AlignLeft);
    }
}
