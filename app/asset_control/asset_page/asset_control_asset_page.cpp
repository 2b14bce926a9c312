#include "app/asset_control/asset_page/asset_control_asset_page.h"

#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_history_panel.h"
#include "app/asset_control/views/asset_control_location_map.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/views/asset_stats_panel.h"
#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/bluetooth_tags/asset_beacon_details.h"
#include "app/bluetooth_tags/beacon_discoveries.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kWebAssetPage = u"/asset-control-2/?asset_id="_s;

QLabel *text(const QString &value, QWidget *parent, qreal size = 13, bool muted = false,
             int weight = QFont::Normal)
{
    auto *label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    if (muted)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *icon(const QString &name, QWidget *parent, int size, const QColor &colour)
{
    auto *label = new QLabel(name, parent);
    label->setFont(cvIconFont(size));
    label->setFixedSize(size + 4, size + 4);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

void colour(QLabel *label, const QColor &value)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, value);
    label->setPalette(palette);
}

QString rgba(QColor value, qreal alpha)
{
    value.setAlphaF(alpha);
    return value.name(QColor::HexArgb);
}

QPushButton *outlined(const QString &label, const QString &iconName, const QColor &ink,
                      QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setIcon(AssetControlStyle::buttonIcon(iconName, ink));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QPushButton { color: %1; border: 1px solid %2; border-radius: 15px;"
        " padding: 5px 14px; background: transparent; }"
        " QPushButton:disabled { color: %3; }"_s.arg(ink.name(), rgba(ink, 0.5), rgba(ink, 0.4)));
    return button;
}

// A rounded box in the theme's card colour, repainted as the theme changes.
class BlockFrame : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CV::border(this), 1));
        painter.setBrush(CV::cardColour(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// A titled block in the card colour.
QFrame *block(const QString &title, QWidget *child, QWidget *parent)
{
    auto *frame = new BlockFrame(parent);
    frame->setObjectName(u"asset-control-block"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    QLabel *heading = text(title.toUpper(), frame, 12, true, QFont::DemiBold);
    QFont font = heading->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    heading->setFont(font);
    column->addWidget(heading);
    child->setParent(frame);
    column->addWidget(child);
    return frame;
}

// Label-value rows with a divider between them.
QWidget *facts(const QList<std::tuple<QString, QString, QString>> &rows, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (qsizetype at = 0; at < rows.size(); ++at) {
        if (at > 0) {
            auto *divider = new QFrame(box);
            divider->setFixedHeight(1);
            divider->setStyleSheet(u"background: %1;"_s.arg(
                CV::of(parent) == CVTheme::light ? u"#D5DCE2"_s : u"#626567"_s));
            column->addWidget(divider);
        }
        const auto &[iconName, label, value] = rows[at];
        auto *row = new QWidget(box);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(8);
        if (!iconName.isEmpty())
            line->addWidget(icon(iconName, row, 14, CV::muted(parent)));
        line->addWidget(text(label, row, 12, true), 1);
        QLabel *shown = text(value, row, 12.5, false, QFont::Medium);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shown->setObjectName(u"asset-control-fact-"_s + label);
        line->addWidget(shown, 1);
        column->addWidget(row);
    }
    return box;
}

// Two views side by side from 760, else stacked.
QWidget *pair(QWidget *left, QWidget *right, int leftFlex, double width, QWidget *parent)
{
    auto *box = new QWidget(parent);
    QBoxLayout *layout = width >= 760 ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                      : static_cast<QBoxLayout *>(new QVBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(left, width >= 760 ? leftFlex : 0);
    layout->addWidget(right, width >= 760 ? 1 : 0);
    return box;
}

QWidget *notice(const AssetPageNotice &notice, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"asset-control-notice"_s);
    box->setStyleSheet(
        u"QFrame#asset-control-notice { background: %1; border-radius: 10px; }"_s.arg(
            rgba(notice.colour, 0.1)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(icon(notice.icon, box, 20, notice.colour), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    QLabel *title = text(notice.title, box, 13, false, QFont::DemiBold);
    colour(title, notice.colour);
    column->addWidget(title);
    column->addWidget(text(notice.text, box, 12));
    row->addLayout(column, 1);
    return box;
}

// The card of one figure of the stats summary.
QWidget *statCard(const AssetPageStat &stat, QWidget *parent)
{
    const QColor muted = CV::muted(parent);
    const QColor shade = stat.colour.value_or(muted);
    const QColor readable = AssetControlStyle::readable(shade, parent);
    auto *card = new QFrame(parent);
    card->setObjectName(u"asset-control-stat-"_s + stat.key);
    card->setStyleSheet(
        u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
            card->objectName(), rgba(shade, stat.colour ? 0.07 : 0.04), rgba(shade, 0.22)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    QLabel *badge = icon(stat.icon, card, 16, readable);
    badge->setFixedSize(28, 28);
    badge->setStyleSheet(u"background: %1; border-radius: 14px;"_s.arg(rgba(shade, 0.15)));
    top->addWidget(badge);
    top->addWidget(text(stat.title, card, 13, false, QFont::DemiBold), 1);
    column->addLayout(top);
    QLabel *value = text(stat.value, card, 17, false, QFont::Bold);
    value->setObjectName(u"asset-control-stat-value-"_s + stat.key);
    if (stat.colour)
        colour(value, readable);
    column->addWidget(value);
    column->addWidget(text(stat.detail, card, 11, true));
    return card;
}

} // namespace

AssetControlAssetPage::AssetControlAssetPage(AssetControlAssetPageServices services,
                                             QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(m_services.inspector ? u"asset-control-inspector-detail"_s
                                       : u"asset-control-page"_s);
    m_panelState = new AssetInspectorPageState(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerRow = new QWidget(this);
    layout->addWidget(m_headerRow);
    m_tabs = new QWidget(this);
    layout->addWidget(m_tabs);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    m_bodySlot = new QVBoxLayout;
    layout->addLayout(m_bodySlot, 1);

    new QHBoxLayout(m_headerRow);
    new QHBoxLayout(m_tabs);
    rebuild();
}

void AssetControlAssetPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours drawn from the theme when the page was built follow a new
    // one, once the change has reached every child.
    if (event->type() != QEvent::PaletteChange || m_rebuilding || m_themeRebuildQueued)
        return;
    m_themeRebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_themeRebuildQueued = false;
        rebuild();
    });
}

void AssetControlAssetPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_panelState->setMuted(false);
}

void AssetControlAssetPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_panelState->setMuted(true);
}

void AssetControlAssetPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeader();
}

void AssetControlAssetPage::fitHeader()
{
    // The stack the page sits in gives the row its one-line height, which
    // cuts a wrapped header: the row takes what the header needs at the
    // width it gets.
    const int inset = m_inputs.wide ? 20 : 12;
    const bool beside = !m_services.inspector && m_inputs.wide;
    const int backHeight = m_services.inspector ? 0 : 36;
    int height = backHeight;
    if (m_header) {
        const int width = this->width() - 2 * inset - (beside ? 84 + 6 : 0);
        int needed = m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : -1;
        if (needed <= 0)
            needed = m_header->sizeHint().height();
        // Parts made in a rebuild count once they show: until then the
        // last height stands.
        if (needed <= 0)
            return;
        height = beside ? std::max(needed, backHeight) : needed + backHeight;
    }
    height += 24;
    m_headerRow->setFixedHeight(m_services.inspector ? std::min(height, 340) : height);
}

bool AssetControlAssetPage::eventFilter(QObject *watched, QEvent *event)
{
    // The header lays itself out again after a rebuild: the row follows
    // once, after it settled.
    if (watched == m_header && event->type() == QEvent::LayoutRequest && !m_fitQueued) {
        m_fitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fitQueued = false;
            fitHeader();
        });
    }
    return QWidget::eventFilter(watched, event);
}

AssetControlAssetPage::~AssetControlAssetPage()
{
    *m_alive = false;
    dropKept();
}

void AssetControlAssetPage::open()
{
    m_tab = AssetPageTab::overview;
    m_prestarts.clear();
    dropKept();
    rebuild();
}

void AssetControlAssetPage::setInputs(AssetControlAssetPageInputs inputs)
{
    m_inputs = std::move(inputs);
    // A workspace that reloads drops its detail: the panels start afresh.
    if (!m_inputs.detail)
        dropKept();
    rebuild();
}

void AssetControlAssetPage::dropKept()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_kept))
        delete widget;
    m_kept.clear();
}

bool AssetControlAssetPage::ready() const
{
    return !m_inputs.detailLoading && !m_inputs.detailError && m_inputs.detail
        && m_inputs.detail->asset.id == m_inputs.selectedId;
}

bool AssetControlAssetPage::hasBluetooth() const
{
    if (!m_services.api || !m_inputs.detail)
        return false;
    const AssetControlAsset &asset = m_inputs.detail->asset;
    return assetHasBluetooth(LiveMapAsset::fromJson(asset.id, asset.snapshot));
}

AssetPageTab AssetControlAssetPage::shownTab() const
{
    if (m_tab == AssetPageTab::log && m_logFellBack.contains(m_inputs.selectedId))
        return AssetPageTab::overview;
    return assetPageShownTab(m_tab, hasBluetooth(), m_services.inspector);
}

void AssetControlAssetPage::setTab(AssetPageTab tab)
{
    if (m_scrollArea)
        m_scroll.insert(assetPageTabName(shownTab()), m_scrollArea->verticalScrollBar()->value());
    m_tab = tab;
    rebuild();
}

void AssetControlAssetPage::setLogKind(AssetControlHistoryKind kind)
{
    m_logKind = kind;
    rebuild();
}

void AssetControlAssetPage::logRefused(const QString &assetId)
{
    if (m_refusals.reloadFor(assetId)) {
        Q_EMIT reinitialiseRequested(assetId);
        return;
    }
    m_logFellBack.insert(assetId);
    rebuild();
}

void AssetControlAssetPage::rebuild()
{
    const QScopedValueRollback<bool> rebuilding(m_rebuilding, true);
    const int inset = m_inputs.wide ? 20 : 12;
    auto *headerLayout = static_cast<QHBoxLayout *>(m_headerRow->layout());
    while (QLayoutItem *item = headerLayout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        } else if (item->widget() != m_header) {
            delete item->widget();
        }
        delete item;
    }
    headerLayout->setContentsMargins(inset, 12, inset, 12);
    if (ready()) {
        AssetControlDetailHeaderInputs header = m_inputs.header;
        header.detail = *m_inputs.detail;
        header.page = !m_services.inspector;
        if (!m_header) {
            m_header = new AssetControlDetailHeader(header, m_headerRow);
            m_header->installEventFilter(this);
            connect(m_header, &AssetControlDetailHeader::actionRequested, this,
                    &AssetControlAssetPage::actionRequested);
            connect(m_header, &AssetControlDetailHeader::webActionRequested, this,
                    &AssetControlAssetPage::webActionRequested);
            connect(m_header, &AssetControlDetailHeader::favouriteToggled, this,
                    &AssetControlAssetPage::favouriteToggled);
            connect(m_header, &AssetControlDetailHeader::notified, this,
                    &AssetControlAssetPage::notified);
        } else {
            m_header->setInputs(header);
        }
    } else if (m_header) {
        delete m_header;
        m_header = nullptr;
    }
    if (m_services.inspector) {
        headerLayout->setDirection(QBoxLayout::TopToBottom);
        if (m_header) {
            m_header->setMaximumHeight(340);
            headerLayout->addWidget(m_header);
        }
        rebuildTabs();
        rebuildContent();
        fitHeader();
        return;
    }
    auto *back = outlined(u"Back"_s, u"arrow_back"_s, AssetControlStyle::link(this), m_headerRow);
    back->setObjectName(u"asset-control-page-back"_s);
    back->setMinimumSize(84, 32);
    connect(back, &QPushButton::clicked, this, &AssetControlAssetPage::backRequested);
    if (m_inputs.wide) {
        headerLayout->setDirection(QBoxLayout::LeftToRight);
        auto *backColumn = new QVBoxLayout;
        backColumn->addWidget(back);
        backColumn->addStretch(1);
        headerLayout->addLayout(backColumn);
        if (m_header)
            headerLayout->addWidget(m_header, 1);
        else
            headerLayout->addStretch(1);
    } else {
        headerLayout->setDirection(QBoxLayout::TopToBottom);
        headerLayout->addWidget(back, 0, Qt::AlignLeft);
        if (m_header)
            headerLayout->addWidget(m_header);
    }
    // Made after the row was shown, inside a nested column: shown here.
    back->show();
    rebuildTabs();
    rebuildContent();
    fitHeader();
}

void AssetControlAssetPage::rebuildTabs()
{
    auto *row = static_cast<QHBoxLayout *>(m_tabs->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tabs->setVisible(ready());
    if (!ready())
        return;
    const int inset = (m_inputs.wide ? 20 : 12) - 12;
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(0);
    const AssetPageTab shown = shownTab();
    const QColor link = AssetControlStyle::link(this);
    const QColor muted = CV::muted(this);
    for (AssetPageTab tab : assetPageOfferedTabs(hasBluetooth(), m_services.inspector)) {
        const bool selected = tab == shown;
        auto *button = new QPushButton(assetPageTabLabel(tab), m_tabs);
        button->setObjectName(u"asset-control-page-tab-"_s + assetPageTabName(tab));
        button->setIcon(
            AssetControlStyle::buttonIcon(assetPageTabIcon(tab), selected ? link : muted));
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        button->setChecked(selected);
        button->setStyleSheet(
            u"QPushButton { color: %1; font-weight: %2; border: none; padding: 0 12px;"
            " border-bottom: %3; background: transparent; }"_s.arg(
                (selected ? link : muted).name(), selected ? u"600"_s : u"500"_s,
                selected ? u"2.5px solid "_s + link.name() : u"2.5px solid transparent"_s));
        connect(button, &QPushButton::clicked, this, [this, tab] { setTab(tab); });
        row->addWidget(button);
    }
    row->addStretch(1);
}

QWidget *AssetControlAssetPage::keep(const QString &key, QWidget *widget)
{
    m_kept.insert(key, widget);
    return widget;
}

QWidget *AssetControlAssetPage::kept(const QString &key)
{
    return m_kept.value(key).data();
}

void AssetControlAssetPage::detachKept()
{
    for (const QPointer<QWidget> &widget : std::as_const(m_kept)) {
        if (widget) {
            widget->hide();
            widget->setParent(this);
        }
    }
}

void AssetControlAssetPage::rebuildContent()
{
    // A panel tab keeps its panel through detail refreshes (a panel that is
    // hidden forgets what it loaded); the overview is drawn again.
    const QString bodyKey = ready() ? assetPageTabName(shownTab()) + u'/' + m_inputs.selectedId
            + u'/' + QString::number(int(m_logKind)) + u'/' + QString::number(m_inputs.openingWeb)
                                    : QString();
    if (m_body && !bodyKey.isEmpty() && bodyKey == m_bodyKey
        && shownTab() != AssetPageTab::overview)
        return;
    m_bodyKey = bodyKey;
    if (m_scrollArea)
        m_scroll.insert(assetPageTabName(shownTab()), m_scrollArea->verticalScrollBar()->value());
    detachKept();
    delete m_body;
    m_scrollArea = nullptr;

    if (m_inputs.detailError) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->addStretch(1);
        column->addWidget(icon(u"error_outline"_s, box, 32, AssetPageColours::kRed), 0,
                          Qt::AlignHCenter);
        QLabel *title = text(u"Asset unavailable"_s, box, 17, false, QFont::DemiBold);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        QLabel *message = text(*m_inputs.detailError, box, 13, true);
        message->setAlignment(Qt::AlignHCenter);
        message->setObjectName(u"asset-control-page-error"_s);
        column->addWidget(message);
        auto *retry = outlined(u"Try again"_s, u"refresh"_s, AssetControlStyle::link(this), box);
        retry->setObjectName(u"asset-control-page-retry"_s);
        connect(retry, &QPushButton::clicked, this, &AssetControlAssetPage::retryRequested);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(2);
        m_body = box;
        m_bodySlot->addWidget(box);
        return;
    }
    if (!ready()) {
        auto *skeleton = new QWidget(this);
        skeleton->setObjectName(u"asset-control-loading-detail"_s);
        skeleton->setAccessibleName(u"Loading"_s);
        auto *column = new QVBoxLayout(skeleton);
        column->setContentsMargins(20, 20, 20, 20);
        for (double fraction : {0.5, 0.8, 0.65, 0.7}) {
            auto *bone = new QFrame(skeleton);
            bone->setFixedSize(int(360 * fraction), 14);
            bone->setStyleSheet(
                u"background: %1; border-radius: 6px;"_s.arg(CV::field(this).name()));
            column->addWidget(bone);
        }
        column->addStretch(1);
        m_body = skeleton;
        m_bodySlot->addWidget(skeleton);
        return;
    }

    const AssetPageTab tab = shownTab();
    const bool embedded = tab == AssetPageTab::history && m_services.historyBuilder
        && std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                       [](const AssetControlAction &action) { return action.key == u"map"; });
    if (embedded) {
        QWidget *history = historyTab(this);
        m_body = history;
        history->show();
        m_bodySlot->addWidget(history);
        return;
    }
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(u"asset-page-"_s + assetPageTabName(tab));
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parented before its content is made, so that the content finds the
    // theme in force.
    auto *inner = new QWidget(m_scrollArea);
    auto *column = new QVBoxLayout(inner);
    const int inset = m_inputs.wide ? 20 : 12;
    column->setContentsMargins(inset, inset, inset, inset);
    QWidget *shown = content(tab, inner);
    shown->show();
    column->addWidget(shown);
    column->addStretch(1);
    m_scrollArea->setWidget(inner);
    m_body = m_scrollArea;
    m_bodySlot->addWidget(m_scrollArea);
    const int position = m_scroll.value(assetPageTabName(tab));
    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    bar->setValue(position);
}

QWidget *AssetControlAssetPage::content(AssetPageTab tab, QWidget *parent)
{
    switch (tab) {
    case AssetPageTab::overview:
        return overview(parent);
    case AssetPageTab::bluetooth:
        return bluetoothTab(parent);
    case AssetPageTab::history:
        return webOnly(u"history"_s, u"History is not available for this asset here."_s,
                       u"History"_s, parent);
    case AssetPageTab::activity:
    case AssetPageTab::insights:
        return analysisTab(tab, parent);
    case AssetPageTab::stats:
        return statsTab(parent);
    case AssetPageTab::log:
        return logTab(parent);
    case AssetPageTab::documents:
        return webOnly(u"description"_s,
                       u"Asset documents are managed on the web page for now. Open it to view, "
                       "upload or download files."_s,
                       u"Documents"_s, parent);
    }
    return new QWidget(parent);
}

QWidget *AssetControlAssetPage::webOnly(const QString &iconName, const QString &message,
                                        const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->addWidget(icon(iconName, box, 22, CV::muted(this)), 0, Qt::AlignTop);
    QLabel *label = text(message, box, 13);
    label->setObjectName(u"asset-control-page-web-only"_s);
    row->addWidget(label, 1);
    column->addLayout(row);
    auto *open = outlined(u"Open web asset page"_s, u"open_in_browser"_s,
                          AssetControlStyle::link(this), box);
    open->setObjectName(u"asset-control-page-open-web"_s);
    open->setEnabled(!m_inputs.openingWeb);
    const QString path = kWebAssetPage + m_inputs.detail->asset.id;
    connect(open, &QPushButton::clicked, this, [this, path] { Q_EMIT openWebRequested(path); });
    column->addWidget(open, 0, Qt::AlignLeft);
    return block(title, box, parent);
}

QWidget *AssetControlAssetPage::sectionUnavailable(const QString &section, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-section-unavailable"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(
        text(section + u" is available from the full asset page for this subscription."_s, box, 12,
             true));
    auto *open = outlined(u"Open web asset page"_s, u"open_in_browser"_s,
                          AssetControlStyle::link(this), box);
    open->setObjectName(u"asset-control-page-open-web"_s);
    open->setEnabled(!m_inputs.openingWeb);
    const QString path = kWebAssetPage + m_inputs.detail->asset.id;
    connect(open, &QPushButton::clicked, this, [this, path] { Q_EMIT openWebRequested(path); });
    column->addWidget(open, 0, Qt::AlignLeft);
    return box;
}

QWidget *AssetControlAssetPage::historyTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const QString key = u"asset-page-history-"_s + asset.id;
    if (QWidget *existing = kept(key)) {
        existing->setParent(parent);
        existing->show();
        return existing;
    }
    QWidget *history = m_services.historyBuilder(asset, parent);
    history->setObjectName(key);
    return keep(key, history);
}

QWidget *AssetControlAssetPage::analysisTab(AssetPageTab tab, QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const bool activity = tab == AssetPageTab::activity;
    if (!m_services.api || asset.status != AssetControlStatus::active)
        return sectionUnavailable(activity ? u"Activity"_s : u"Insights"_s, parent);
    const QString key = (activity ? u"asset-activity-"_s : u"asset-insights-"_s) + asset.id;
    AssetInspectorPageContext context {
        .api = &m_services.api->platform(),
        .asset = LiveMapAsset::fromJson(asset.id, asset.snapshot),
        .expectedWebsiteUserId = m_services.api->websiteUserId(),
        .onError = m_services.onAnalysisError,
        .pinnedSession = nullptr,
        .state = m_panelState,
    };
    if (QWidget *existing = kept(key)) {
        existing->setParent(parent);
        existing->show();
        return existing;
    }
    if (!activity)
        return keep(key, new NativeAssetInsightsPanel(context, parent));
    auto *panel = new NativeAssetActivityPanel(context, parent);
    connect(panel, &NativeAssetActivityPanel::openHistoryRequested, this,
            &AssetControlAssetPage::openHistoryRequested);
    connect(panel, &NativeAssetActivityPanel::openPrestartRequested, this,
            &AssetControlAssetPage::openRecordedPrestartRequested);
    return keep(key, panel);
}

QWidget *AssetControlAssetPage::bluetoothTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    if (!m_services.api)
        return new QWidget(parent);
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot)
                                  .merge({{u"client_id"_s, asset.clientId.value_or(QString())}});
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!live.bluetoothBeacons().isEmpty()) {
        AssetBeaconDetailsInputs inputs {.asset = live};
        inputs.api = &m_services.api->platform();
        inputs.clientId = asset.clientId;
        inputs.onFocusPoint = [this](const MapPosition &) { Q_EMIT actionRequested(u"map"_s); };
        column->addWidget(new AssetBeaconDetails(inputs, box));
        const bool map
            = std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                          [](const AssetControlAction &action) { return action.key == u"map"; });
        if (map) {
            auto *history = outlined(u"Bluetooth location history"_s, u"history"_s,
                                     AssetControlStyle::link(this), box);
            history->setObjectName(u"asset-control-bluetooth-history"_s);
            connect(history, &QPushButton::clicked, this,
                    [this] { Q_EMIT actionRequested(u"bluetooth-history"_s); });
            column->addWidget(history, 0, Qt::AlignLeft);
        }
    }
    if (live.bluetoothReaderCapable() || live.bluetoothReaderHasHistory()) {
        ReceiverBluetoothAssetsInputs receiver {.receiver = live};
        receiver.api = &m_services.api->platform();
        receiver.onOpen
            = [this](const QString &assetId, const QString &, const std::optional<MapPosition> &) {
                  Q_EMIT selectRequested(assetId);
              };
        column->addWidget(new ReceiverBluetoothAssets(receiver, box));
        const QString key = u"asset-discoveries-"_s + asset.id;
        QWidget *discoveries = kept(key);
        if (!discoveries) {
            BeaconDiscoveriesInputs inputs;
            inputs.api = &m_services.api->platform();
            inputs.receiverId = asset.id;
            inputs.clientId = asset.clientId;
            inputs.enrollment = m_services.api->beaconEnrollment();
            const QString assetId = asset.id;
            inputs.onRegistered = [this, assetId] { Q_EMIT reinitialiseRequested(assetId); };
            discoveries = keep(key, new BeaconDiscoveries(inputs, box));
        }
        discoveries->setParent(box);
        discoveries->show();
        column->addWidget(discoveries);
    }
    return box;
}

QWidget *AssetControlAssetPage::logTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    if (!m_services.historyApi)
        return webOnly(u"receipt_long"_s,
                       u"Change history and the device log are on the web page."_s, u"Log"_s,
                       parent);
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *segments = new QWidget(box);
    segments->setObjectName(u"asset-control-page-log-kind"_s);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const std::pair<AssetControlHistoryKind, std::pair<QString, QString>> kinds[] = {
        {AssetControlHistoryKind::changes, {u"Changes"_s, u"edit_note"_s}},
        {AssetControlHistoryKind::deviceLog, {u"Device log"_s, u"sensors"_s}},
    };
    const QColor link = AssetControlStyle::link(this);
    for (const auto &[kind, look] : kinds) {
        const bool chosen = kind == m_logKind;
        auto *segment = new QPushButton(look.first, segments);
        segment->setObjectName(
            u"asset-control-page-log-"_s
            + (kind == AssetControlHistoryKind::changes ? u"changes"_s : u"device"_s));
        segment->setIcon(AssetControlStyle::buttonIcon(look.second, chosen ? Qt::white : link));
        segment->setStyleSheet(
            u"QPushButton { color: %1; background: %2; border: 1px solid %3;"
            " padding: 6px 14px; }"_s.arg(chosen ? u"white"_s : link.name(),
                                          chosen ? CV::brand().name() : u"transparent"_s,
                                          rgba(link, 0.5)));
        const AssetControlHistoryKind picked = kind;
        connect(segment, &QPushButton::clicked, this, [this, picked] { setLogKind(picked); });
        row->addWidget(segment);
    }
    row->addStretch(1);
    column->addWidget(segments);

    const QString key = u"page-log-"_s + asset.id + u'-'
        + (m_logKind == AssetControlHistoryKind::changes ? u"changes"_s : u"deviceLog"_s);
    QWidget *panel = kept(key);
    if (!panel) {
        NativeAssetControlHistoryPanel::Inputs inputs;
        inputs.api = m_services.historyApi;
        inputs.assetId = asset.id;
        inputs.clientId = asset.clientId;
        inputs.kind = m_logKind;
        inputs.scrollable = false;
        const QString assetId = asset.id;
        inputs.onError = [this, assetId](const AssetControlException &error) {
            if (m_services.onSessionError && m_services.onSessionError(error))
                return;
            if (error.statusCode() == 403)
                logRefused(assetId);
        };
        inputs.onOpenAssetPage
            = [this, assetId] { Q_EMIT openWebRequested(kWebAssetPage + assetId); };
        panel = keep(key, new NativeAssetControlHistoryPanel(inputs, box));
        panel->setObjectName(key);
    }
    panel->setParent(box);
    panel->show();
    column->addWidget(panel);
    return box;
}

QWidget *AssetControlAssetPage::statsTab(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    if (m_services.api) {
        const QString key = u"asset-stats-"_s + asset.id;
        QWidget *panel = kept(key);
        if (!panel) {
            AssetStatsPanel::Inputs inputs;
            inputs.api = m_services.api;
            inputs.assetId = asset.id;
            inputs.onOpenWeb = [this](const QString &path) { Q_EMIT openWebRequested(path); };
            inputs.onSessionError = m_services.onSessionError;
            inputs.fallback = [this](QWidget *host) { return statsSummary(host); };
            panel = keep(key, new AssetStatsPanel(inputs, box));
            panel->setObjectName(key);
        }
        panel->setParent(box);
        panel->show();
        column->addWidget(panel);
    } else {
        column->addWidget(statsSummary(box));
    }
    column->addWidget(analysisTab(AssetPageTab::stats, box));
    return box;
}

QWidget *AssetControlAssetPage::statsSummary(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot);
    const QDateTime now = m_inputs.header.now;
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-stats-summary"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    const double width = std::max(parent->width(), this->width() - 40);
    const int columns = assetPageStatColumns(width);
    QList<QWidget *> cards;
    for (const AssetPageStat &stat : assetPageStats(asset, live, now))
        cards.append(statCard(stat, box));
    cards.append(prestartStat(box));
    for (int at = 0; at < cards.size(); ++at)
        grid->addWidget(cards[at], at / columns, at % columns);
    column->addLayout(grid);
    column->addWidget(notice({u"open_in_browser"_s, u"More on the web page"_s,
                              u"Driver behaviour, CANbus faults, speeding and service "
                              "notifications are on the web asset page for now."_s,
                              AssetControlStyle::link(this)},
                             box));
    return box;
}

AssetPagePrestart AssetControlAssetPage::prestartFor(const QString &assetId)
{
    if (!m_prestarts.contains(assetId)) {
        if (!m_services.latestPrestart) {
            m_prestarts.insert(assetId, {AssetPagePrestart::State::loaded, std::nullopt});
        } else {
            m_prestarts.insert(assetId, {});
            loadPrestart(assetId);
        }
    }
    return m_prestarts.value(assetId);
}

QCoro::Task<void> AssetControlAssetPage::loadPrestart(QString assetId)
{
    const std::shared_ptr<bool> alive = m_alive;
    AssetPagePrestart result {AssetPagePrestart::State::failed, std::nullopt};
    try {
        std::optional<QJsonObject> record = co_await m_services.latestPrestart(assetId);
        result = {AssetPagePrestart::State::loaded, std::move(record)};
    } catch (const std::exception &) { }
    if (!*alive || !m_prestarts.contains(assetId))
        co_return;
    m_prestarts.insert(assetId, result);
    rebuildContent();
}

QWidget *AssetControlAssetPage::prestartStat(QWidget *parent)
{
    const QString id = m_inputs.detail->asset.id;
    return statCard(assetPagePrestartStat(prestartFor(id), m_inputs.header.now), parent);
}

QWidget *AssetControlAssetPage::prestartBlock(QWidget *parent)
{
    const AssetControlAsset &asset = m_inputs.detail->asset;
    const AssetPagePrestart prestart = prestartFor(asset.id);
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-latest-prestart-"_s + asset.id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (prestart.state == AssetPagePrestart::State::loading) {
        column->addWidget(text(u"Checking the latest pre-start…"_s, box, 12, true));
        return block(u"Latest pre-start"_s, box, parent);
    }
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot);
    const AssetPageVerdict verdict = prestart.record ? assetPagePrestartVerdict(*prestart.record)
                                                     : assetPagePrestartStateVerdict(live.status());
    const QColor shade = verdict.colour.value_or(CV::muted(this));
    const QColor readable = AssetControlStyle::readable(shade, this);
    auto *row = new QHBoxLayout;
    QLabel *badge = icon(verdict.icon, box, 19, readable);
    badge->setFixedSize(34, 34);
    badge->setStyleSheet(u"background: %1; border-radius: 17px;"_s.arg(rgba(shade, 0.12)));
    row->addWidget(badge);
    QLabel *title = text(verdict.text, box, 14, false, QFont::DemiBold);
    title->setObjectName(u"asset-control-latest-prestart"_s);
    if (verdict.colour)
        colour(title, readable);
    row->addWidget(title, 1);
    column->addLayout(row);
    if (prestart.record) {
        QStringList line;
        const QString operatorName = prestart.record->value(u"operator_name").toString().trimmed();
        if (!operatorName.isEmpty())
            line.append(operatorName);
        if (const auto start = assetPagePrestartStart(*prestart.record)) {
            line.append(assetPageTimestamp(*start) + u" ("_s
                        + assetControlAgo(*start, m_inputs.header.now) + u")"_s);
        }
        if (!line.isEmpty())
            column->addWidget(text(line.join(u" · "_s), box, 12, true));
    } else if (prestart.state == AssetPagePrestart::State::failed) {
        column->addWidget(text(u"Pre-start history is unavailable right now; showing what the "
                               "tracker reports."_s,
                               box, 11.5, true));
    }
    const bool canOpen
        = std::any_of(m_inputs.detail->actions.cbegin(), m_inputs.detail->actions.cend(),
                      [](const AssetControlAction &action) { return action.key == u"prestart"; });
    if (canOpen) {
        auto *open
            = outlined(u"Open pre-starts"_s, u"checklist"_s, AssetControlStyle::link(this), box);
        open->setObjectName(u"asset-control-open-prestarts"_s);
        connect(open, &QPushButton::clicked, this,
                [this] { Q_EMIT actionRequested(u"prestart"_s); });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    return block(u"Latest pre-start"_s, box, parent);
}

QWidget *AssetControlAssetPage::overview(QWidget *parent)
{
    const AssetControlDetail &detail = *m_inputs.detail;
    const AssetControlAsset &asset = detail.asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot);
    const QDateTime now = m_inputs.header.now;
    const double width = std::max(320, this->width() - (m_inputs.wide ? 40 : 24));
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-overview"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(15);
    for (const AssetPageNotice &one : assetPageNotices(asset, live, now))
        column->addWidget(notice(one, box));
    if (m_services.inspector)
        column->addWidget(glance(live, box));
    else
        pageCards(detail, live, width, box, column);

    // Readings.
    const std::pair<QString, QString> readingRows[] = {
        {u"engine_hours"_s, u"Engine hours"_s},
        {u"odometer_km"_s, u"Odometer"_s},
        {u"fuel_percent"_s, u"Fuel level"_s},
        {u"supply_voltage"_s, u"Supply voltage"_s},
    };
    auto *readings = new QWidget(box);
    auto *grid = new QGridLayout(readings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const int perRow = width - 32 >= 640 ? 4 : 2;
    int at = 0;
    for (const auto &[key, label] : readingRows) {
        const std::optional<AssetControlReading> reading = detail.reading(key);
        const bool valued = reading && reading->value;
        // The inspector lists only what has a value and the header does not
        // already show as a stored total.
        const bool inHeader = (key == u"engine_hours" && asset.engineHours)
            || (key == u"odometer_km" && asset.odometer);
        if (m_services.inspector && (!valued || inHeader))
            continue;
        auto *tile = new QFrame(readings);
        tile->setObjectName(u"asset-control-reading-"_s + key);
        const QColor shade = valued ? AssetControlStyle::link(this) : CV::muted(this);
        tile->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius:"
                            " 10px; }"_s.arg(tile->objectName(), rgba(shade, valued ? 0.07 : 0.04),
                                             rgba(shade, 0.18)));
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->addWidget(text(label, tile, 12, true, QFont::Medium));
        QLabel *value
            = text(valued ? assetControlNumber(reading->value) + u' ' + reading->unit : u"—"_s,
                   tile, 21, false, QFont::Bold);
        colour(value, shade);
        tileColumn->addWidget(value);
        QString footer = u"Not available"_s;
        if (valued) {
            footer = reading->observedAt ? assetPageTimestamp(*reading->observedAt)
                                         : u"Stored meter / reading"_s;
        }
        tileColumn->addWidget(text(footer, tile, 11, true));
        grid->addWidget(tile, at / perRow, at % perRow);
        ++at;
    }
    if (at > 0)
        column->addWidget(block(u"Readings"_s, readings, box));
    else
        delete readings;

    // Site and tracker.
    QList<std::tuple<QString, QString, QString>> site {
        {u"location_on"_s, u"Site"_s,
         asset.siteName.isEmpty() ? u"No site allocated"_s : asset.siteName}};
    if (!asset.customerName.isEmpty())
        site.append({u"folder"_s, u"Customer"_s, asset.customerName});
    if (!asset.clientName.isEmpty())
        site.append({u"business"_s, u"Client"_s, asset.clientName});
    if (const auto address = live.address(); address && !address->isEmpty())
        site.append({u"my_location"_s, u"Last reported location"_s, *address});
    QStringList categories;
    for (const AssetControlCategory &category : asset.categories)
        categories.append(category.name);
    QList<std::tuple<QString, QString, QString>> tracker {
        {u"sensors"_s, u"Tracker"_s,
         asset.trackerLabel.isEmpty() ? u"Not assigned"_s : asset.trackerLabel},
        {u"memory"_s, u"Serial"_s,
         asset.serialNumber.isEmpty() ? u"Not available"_s : asset.serialNumber},
        {u"verified"_s, u"Subscription"_s, asset.statusLabel()},
    };
    if (!categories.isEmpty())
        tracker.append({u"sell"_s, u"Categories"_s, categories.join(u", "_s)});
    if (live.lastUpdated())
        tracker.append(
            {u"schedule"_s, u"Last report received"_s, assetPageTimestamp(*live.lastUpdated())});
    if (live.recordTime())
        tracker.append({u"history_toggle_off"_s, u"Device record time"_s,
                        assetPageTimestamp(*live.recordTime())});
    column->addWidget(pair(block(u"Site allocation"_s, facts(site, box), box),
                           block(u"Tracker & subscription"_s, facts(tracker, box), box), 1, width,
                           box));

    const QList<QPair<QString, QString>> specifications = asset.specifications();
    if (!specifications.isEmpty()) {
        QList<std::tuple<QString, QString, QString>> rows;
        for (const auto &[label, value] : specifications)
            rows.append({QString(), label, value});
        column->addWidget(block(u"Asset specifications"_s, facts(rows, box), box));
    }
    if (m_services.inspector)
        column->addWidget(openPageLink(box), 0, Qt::AlignLeft);
    return box;
}

void AssetControlAssetPage::pageCards(const AssetControlDetail &detail, const LiveMapAsset &live,
                                      double width, QWidget *box, QVBoxLayout *column)
{
    const AssetControlAsset &asset = detail.asset;
    const QDateTime now = m_inputs.header.now;
    const QString mapKey = u"asset-location-"_s + asset.id;
    auto *map = static_cast<AssetControlLocationMap *>(kept(mapKey));
    if (map) {
        map->setParent(box);
        map->setAsset(live);
    } else {
        map = new AssetControlLocationMap(live,
                                          m_services.api ? &m_services.api->platform() : nullptr,
                                          AssetControlStyle::link(this), box);
        map->setObjectName(mapKey);
        keep(mapKey, map);
    }
    map->setFixedHeight(220);
    map->show();
    auto *location = new QWidget(box);
    auto *locationColumn = new QVBoxLayout(location);
    locationColumn->setContentsMargins(0, 0, 0, 0);
    locationColumn->addWidget(map);
    QStringList fix;
    if (live.lastUpdated())
        fix.append(u"Last fix "_s + assetPageTimestamp(*live.lastUpdated()));
    if (const auto address = live.address(); address && !address->isEmpty())
        fix.append(*address);
    if (!fix.isEmpty())
        locationColumn->addWidget(text(fix.join(u" · "_s), location, 11.5, true));
    auto *photo = new AssetPhoto(160, true, u"local_shipping"_s, box);
    photo->setDark(CV::of(this) != CVTheme::light);
    photo->setPhoto(m_services.api ? live.imageUrl() : std::nullopt, m_services.origin,
                    assetControlAssetTitle(asset));
    auto *images = new QWidget(box);
    auto *imagesColumn = new QVBoxLayout(images);
    imagesColumn->addWidget(photo, 0, Qt::AlignCenter);
    column->addWidget(pair(block(u"Live location"_s, location, box),
                           block(u"Images"_s, images, box), 2, width, box));

    const QString liveState = asset.status == AssetControlStatus::active
        ? liveMapStatusLabel(live.effectiveStatus(now))
        : asset.statusLabel();
    column->addWidget(pair(
        block(u"Status"_s,
              facts({{u"monitor_heart"_s, u"Live state"_s, liveState},
                     {u"power_settings_new"_s, u"Ignition"_s,
                      mapFleetColumnText(live, u"ignition"_s)},
                     {u"directions_car"_s, u"Movement"_s, mapFleetColumnText(live, u"movement"_s)},
                     {u"bolt"_s, u"External voltage"_s, mapFleetColumnText(live, u"voltage"_s)}},
                    box),
              box),
        block(u"Telematics"_s,
              facts({{u"schedule"_s, u"Last update"_s,
                      live.lastUpdated() ? assetPageTimestamp(*live.lastUpdated()) : u"—"_s},
                     {QString(), u"Speed"_s, mapFleetColumnText(live, u"speed"_s)},
                     {QString(), u"Heading"_s, mapFleetColumnText(live, u"heading"_s)},
                     {QString(), u"GPS"_s, mapFleetColumnText(live, u"gps"_s)},
                     {QString(), u"Battery"_s, mapFleetColumnText(live, u"battery"_s)},
                     {QString(), u"Signal"_s, mapFleetColumnText(live, u"signal"_s)}},
                    box),
              box),
        1, width, box));

    if (m_services.api) {
        auto *gauges = new QWidget(box);
        auto *gaugesColumn = new QVBoxLayout(gauges);
        gaugesColumn->setContentsMargins(0, 0, 0, 0);
        auto *chips = new QWidget(gauges);
        auto *wrap = new CVWrapLayout(6, 6, chips);
        for (const AssetPageGaugeChip &chip : assetPageGaugeChips(live, now)) {
            const QColor shade = chip.colour.value_or(CV::muted(this));
            QLabel *label = text(chip.label + u' ' + chip.value, chips, 12, false, QFont::DemiBold);
            label->setObjectName(u"asset-control-gauges-chip-"_s + chip.id);
            label->setStyleSheet(
                u"QLabel { background: %1; border: 1px solid %2; border-radius: 12px;"
                " padding: 3px 10px; color: %3; }"_s.arg(
                    rgba(shade, 0.1), rgba(shade, 0.3),
                    AssetControlStyle::readable(shade, this).name()));
            label->setWordWrap(false);
            wrap->addWidget(label);
        }
        gaugesColumn->addWidget(chips);
        if (m_services.gaugesBuilder)
            gaugesColumn->addWidget(
                m_services.gaugesBuilder(m_services.api->platform(), live, gauges));
        column->addWidget(block(u"Gauges"_s, gauges, box));
    }
    column->addWidget(prestartBlock(box));
}

QWidget *AssetControlAssetPage::glance(const LiveMapAsset &live, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"asset-control-glance"_s);
    auto *wrap = new CVWrapLayout(8, 8, box);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.detail->asset.status != AssetControlStatus::active)
        return box;
    const QColor muted = CV::muted(this);
    const auto chip = [&](const QString &kind, const QString &iconName, const QString &label,
                          const QColor &shade) {
        auto *pill = new QFrame(box);
        pill->setObjectName(u"asset-control-glance-"_s + kind);
        pill->setStyleSheet(
            u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius:"
            " 12px; }"_s.arg(pill->objectName(), rgba(shade, 0.1), rgba(shade, 0.25)));
        auto *row = new QHBoxLayout(pill);
        row->setContentsMargins(8, 3, 10, 3);
        row->setSpacing(4);
        const QColor readable = AssetControlStyle::readable(shade, this);
        row->addWidget(icon(iconName, pill, 14, readable));
        QLabel *value = text(label, pill, 12, false, QFont::DemiBold);
        value->setWordWrap(false);
        colour(value, shade == muted ? CV::ink(this) : readable);
        row->addWidget(value);
        wrap->addWidget(pill);
    };
    const QString ignition = mapFleetColumnText(live, u"ignition"_s);
    if (ignition != u"—")
        chip(u"ignition"_s, u"power_settings_new"_s, u"Ignition "_s + ignition,
             ignition == u"On" ? AssetPageColours::kGreen : muted);
    const QString movement = mapFleetColumnText(live, u"movement"_s);
    if (movement == u"Moving")
        chip(u"movement"_s, u"directions_car"_s, u"Moving"_s, CV::brand());
    else if (movement != u"—")
        chip(u"movement"_s, u"local_parking"_s, u"Parked"_s, muted);
    const QString speed = mapFleetColumnText(live, u"speed"_s);
    if (speed != u"—")
        chip(u"speed"_s, u"speed"_s, speed,
             AssetControlStyle::readable(QColor(0x4F, 0x57, 0xCF), this));
    if (live.lastUpdated())
        chip(u"heard"_s, u"schedule"_s, assetControlAgo(*live.lastUpdated(), m_inputs.header.now),
             muted);
    return box;
}

QWidget *AssetControlAssetPage::openPageLink(QWidget *parent)
{
    auto *open = new QPushButton(
        AssetControlStyle::buttonIcon(u"open_in_full"_s, AssetControlStyle::link(this)),
        u"Open full asset page"_s, parent);
    open->setObjectName(u"asset-control-open-page-link"_s);
    open->setFlat(true);
    open->setCursor(Qt::PointingHandCursor);
    open->setStyleSheet(u"QPushButton { color: %1; border: none; padding: 4px 0; }"_s.arg(
        AssetControlStyle::link(this).name()));
    connect(open, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(u"open-page"_s); });
    return open;
}
