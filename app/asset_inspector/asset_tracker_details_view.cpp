/*
 * Shows one tracker snapshot at a time as a loading bar, an error or a grid of value rows.
 * setSnapshot() stores the snapshot, picks which of these is visible and builds new rows, which
 * placeRows() then puts into one or two columns. A resize moves the existing rows without
 * rebuilding them. The refresh button calls the reload function carried by the current snapshot.
 */
#include "app/asset_inspector/asset_tracker_details_view.h"

#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// At 430 pixels the rows stand in two columns, at 429 in one.
constexpr int kTwoColumnWidth = 430;
const QColor kMutedText(0x8a, 0x90, 0x96);

QLabel *smallLabel(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text keeps Qt from reading a value that contains tags as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    return label;
}

// Builds an icon beside a caption and a value. The row belongs to `parent`, but the caller still
// has to place it in a layout.
QWidget *valueRow(QWidget *parent, const QString &icon, const QString &label,
                  const std::optional<QString> &value)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"asset-tracker-row"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *mark = new QLabel(row);
    const qreal ratio = parent->devicePixelRatioF();
    // The pixmap has device pixels while the painting uses logical ones: at a ratio of 2 it is 36
    // by 36, yet the icon is still drawn into 18 by 18 and stays sharp.
    QPixmap pixmap(QSize(18, 18) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, 18, 18), icon, kMutedText, 18);
    // The painter must let go of the pixmap before the label takes it.
    painter.end();
    mark->setPixmap(pixmap);
    line->addWidget(mark, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *caption = smallLabel(row, u"asset-tracker-label"_s, label);
    caption->setStyleSheet(u"color: #8a9096;"_s);
    texts->addWidget(caption);
    // An unset value and an empty one look the same to the user.
    const bool known = value && !value->isEmpty();
    QLabel *shown = smallLabel(row, u"asset-tracker-value"_s, known ? *value : u"Not available"_s);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texts->addWidget(shown);
    line->addLayout(texts, 1);
    return row;
}

} // namespace

AssetTrackerDetailsView::AssetTrackerDetailsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"asset-tracker-details"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QHBoxLayout;
    auto *heading = new QLabel(u"Tracker"_s, this);
    heading->setObjectName(u"asset-tracker-title"_s);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    title->addWidget(heading, 1);
    m_refresh
        = new CVIconButton(u"refresh"_s, u"Refresh tracker details"_s, QSize(28, 28), 18, this);
    m_refresh->setObjectName(u"asset-tracker-refresh"_s);
    m_refresh->setColour(kMutedText);
    // The snapshot is read at the click, so the button uses the latest reload function. Without
    // one, or while loading, a click does nothing.
    connect(m_refresh, &CVIconButton::clicked, this, [this] {
        if (m_snapshot.reload && !m_snapshot.loading)
            m_snapshot.reload();
    });
    title->addWidget(m_refresh);
    column->addLayout(title);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"asset-tracker-progress"_s);
    // An empty range makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);
    m_loadingText = smallLabel(this, u"asset-tracker-loading"_s, u"Loading tracker details…"_s);
    column->addWidget(m_loadingText);
    m_error = smallLabel(this, u"asset-tracker-error"_s);
    column->addWidget(m_error);
    m_rowsBox = new QWidget(this);
    m_rows = new QGridLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setHorizontalSpacing(16);
    m_rows->setVerticalSpacing(12);
    column->addWidget(m_rowsBox);
    // Has to come last, since it uses the widgets created above; it brings their visibility in
    // line with an empty snapshot.
    setSnapshot({}, false);
}

// Loading wins over an error, and an error wins over details, so old values don't stay visible
// beside either. `superuser` decides about the SIM rows here, whatever the details hold.
void AssetTrackerDetailsView::setSnapshot(AssetTrackerSnapshot snapshot, bool superuser)
{
    m_snapshot = std::move(snapshot);
    m_refresh->setEnabled(!m_snapshot.loading);
    m_progress->setVisible(m_snapshot.loading);
    m_loadingText->setVisible(m_snapshot.loading);
    const bool error = !m_snapshot.loading && m_snapshot.error.has_value();
    m_error->setVisible(error);
    m_error->setText(m_snapshot.error.value_or(QString()));
    // The rows are deleted at once, which also takes them out of the grid. The list must be
    // emptied with them, as placeRows() would otherwise use dangling pointers.
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    const bool rows = !m_snapshot.loading && !error && m_snapshot.details.has_value();
    m_rowsBox->setVisible(rows);
    if (!rows)
        return;
    const AssetTrackerDetails &details = *m_snapshot.details;
    m_rowWidgets = {
        valueRow(m_rowsBox, u"qr_code"_s, u"Tracker serial number"_s, details.serialNumber),
        valueRow(m_rowsBox, u"fingerprint"_s, u"Tracker IMEI number"_s, details.imei),
        valueRow(m_rowsBox, u"memory"_s, u"Tracker type"_s, details.trackerType),
    };
    if (superuser) {
        m_rowWidgets.append(valueRow(m_rowsBox, u"sim_card"_s, u"ICCID"_s, details.simIccid));
        m_rowWidgets.append(
            valueRow(m_rowsBox, u"phone"_s, u"Phone number"_s, details.simPhoneNumber));
    }
    placeRows();
}

void AssetTrackerDetailsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool two = width() >= kTwoColumnWidth;
    // Only a change across the width limit moves the rows; other resizes leave the grid alone.
    if (two != m_twoColumns)
        placeRows();
}

void AssetTrackerDetailsView::placeRows()
{
    m_twoColumns = width() >= kTwoColumnWidth;
    const int columns = m_twoColumns ? 2 : 1;
    for (QWidget *row : std::as_const(m_rowWidgets))
        m_rows->removeWidget(row);
    for (qsizetype index = 0; index < m_rowWidgets.size(); ++index)
        m_rows->addWidget(m_rowWidgets.at(index), int(index / columns), int(index % columns));
}

QStringList AssetTrackerDetailsView::rowTexts() const
{
    QStringList texts;
    for (const QWidget *row : m_rowWidgets) {
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            // Skips the icon's label, which holds a pixmap and no text, so each row gives its
            // caption and then its value, "Not available" included.
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    return texts;
}
