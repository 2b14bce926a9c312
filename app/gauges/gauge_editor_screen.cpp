/*
 * Lets a user choose which gauges an asset shows, pin, order and size them, and pick whom the
 * layout is saved for, as a page or as a dialog. One of two builders makes the fixed controls
 * once; the rows, scope list and texts are refilled from `m_state` by refresh(). A control changes
 * `m_state` and calls edited(), which queues that refill. Saving and resetting are coroutines that
 * mark the state busy, refill to disable the controls, await the service, then close the editor or
 * show the outcome.
 */
#include "app/gauges/gauge_editor_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/gauges/gauge_layout_requests.h"
#include "app/gauges/model/live_gauge_state.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Neither value carries an alpha byte. QColor::fromRgb() ignores alpha and yields an opaque
// colour; QColor::fromRgba() would make them fully transparent.
constexpr QRgb kErrorColour = 0xC0392B;
constexpr QRgb kLiveChip = 0x1E8449;

// The wordings of one save scope: a short name for the page's list, a long one for the dialog's,
// and the same sentence twice, since `status` follows " · " in mid-line and so starts in lower
// case.
struct ScopeTexts
{
    QString page;
    QString dialog;
    QString explanation;
    QString status;
};

ScopeTexts scopeTexts(const QString &scope, const std::optional<QString> &clientName)
{
    const QString client = clientName && !clientName->isEmpty() ? *clientName : u"this client"_s;
    if (scope == u"user")
        return {u"Me — all assets"_s, u"Save for me — all assets"_s,
                u"This default applies to assets without your own per-asset override."_s,
                u"this default applies to assets without your own per-asset override."_s};
    if (scope == u"shared_asset")
        return {u"Everyone — this asset"_s, u"Save for everyone — this asset"_s,
                u"Shared settings apply to people without personal settings for this asset."_s,
                u"shared settings apply to people without personal settings for this asset."_s};
    if (scope == u"client")
        return {u"Everyone — "_s + client, u"Save for everyone — "_s + client,
                u"Client settings apply where no personal or shared asset settings exist."_s,
                u"client settings apply where no personal or shared asset settings exist."_s};
    // Any scope that is not one of the three above ends here, so a new scope would be labelled as
    // the personal setting for this asset until it gets a branch of its own. resetText() falls
    // through in the same way.
    return {u"Me — this asset"_s, u"Save for me — this asset"_s,
            u"Changes for this asset inherit your default wherever possible."_s,
            u"changes for this asset inherit your default wherever possible."_s};
}

QString resetText(const QString &target)
{
    if (target == u"user")
        return u"Reset my default"_s;
    if (target == u"shared_asset")
        return u"Reset shared layout"_s;
    if (target == u"client")
        return u"Reset client layout"_s;
    return u"Reset this asset"_s;
}

QLabel *textLabel(const QString &text, CVTextStyle style, QWidget *parent)
{
    QLabel *label = style.label(text, parent);
    // Asset titles, gauge labels and error messages are shown through labels made here; as plain
    // text, a name with angle brackets appears as written instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A section title of the dialog: capitals, bold, spaced.
QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    CVTextStyle style = CV::small(parent);
    style.weight = 700;
    style.letterSpacing = 0.6;
    QLabel *label = textLabel(text.toUpper(), style, parent);
    label->setWordWrap(false);
    return label;
}

// The drag handle of a pinned row: dropping it over another row's place
// moves the pin there.
class PinHandle : public QWidget
{
public:
    PinHandle(const QString &icon, std::function<void(QPoint global)> onDrop, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_onDrop(std::move(onDrop))
    {
        setFixedSize(24, 24);
        setCursor(Qt::OpenHandCursor);
        setToolTip(u"Drag to reorder"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintCVIcon(painter, rect(), m_icon, CV::muted(this), 20);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = isEnabled() && event->button() == Qt::LeftButton;
        if (m_pressed)
            setCursor(Qt::ClosedHandCursor);
    }
    // Qt keeps sending mouse events to the widget that took the press, so the release arrives here
    // even when the pointer is over another row. The global position is passed on because the
    // handle does not know the list; a press and release without movement is a drop on the row
    // itself.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        setCursor(Qt::OpenHandCursor);
        if (std::exchange(m_pressed, false) && isEnabled())
            m_onDrop(event->globalPosition().toPoint());
    }

private:
    QString m_icon;
    std::function<void(QPoint)> m_onDrop;
    bool m_pressed = false;
};

// A label on one line, cut with an ellipsis to the width it is given.
class ElidedLabel : public QWidget
{
public:
    ElidedLabel(QString text, const CVTextStyle &style, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
        , m_font(style.font())
        , m_colour(style.colour)
    {
        // With the Ignored policy the layout may make the label narrower than its text, so a long
        // gauge name does not push the row's controls out.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(m_font).height());
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override
    {
        return {QFontMetrics(m_font).horizontalAdvance(m_text), height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_colour);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    QFont m_font;
    QColor m_colour;
};

// A row whose tap toggles its gauge.
class TapRow : public QFrame
{
public:
    TapRow(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acting on a release inside the row lets the user back out by sliding off it. The labels in
    // the row leave mouse events unhandled, so a tap on them reaches the row, while the check box
    // takes its own and does not toggle the gauge twice.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (isEnabled() && event->button() == Qt::LeftButton
            && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// `m_state` is built from `m_inputs`, not from the moved-from parameter, so `m_inputs` must be
// declared before it in the class. Each builder must create the pinned and available columns, the
// scope list, the filter, the error label and the Save button, because refresh() uses those
// without a null test; the parts that belong to one form are tested.
GaugeEditorScreen::GaugeEditorScreen(GaugeEditorInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_state(m_inputs.document)
{
    setFocusPolicy(Qt::StrongFocus);
    if (m_inputs.asDialog)
        buildDialog();
    else
        buildPage();
    refresh();
}

GaugeEditorScreen::~GaugeEditorScreen() = default;

QComboBox *GaugeEditorScreen::scopeChooser(QWidget *parent)
{
    auto *chooser = new QComboBox(parent);
    // activated fires for a choice made by the user, not for setCurrentIndex(), so filling the
    // list does not come back as an edit. The scope's key is read from the item data because the
    // visible text is wording only.
    connect(chooser, &QComboBox::activated, this, [this, chooser](int index) {
        m_state.setScope(chooser->itemData(index).toString());
        edited();
    });
    return chooser;
}

void GaugeEditorScreen::fillScopes()
{
    // Rebuilt in place: the tiers offered follow the document in force.
    const QSignalBlocker quiet(m_scope);
    m_scope->clear();
    for (const QString &scope : m_state.offeredScopes()) {
        const ScopeTexts texts = scopeTexts(scope, m_state.document().clientName);
        m_scope->addItem(m_inputs.asDialog ? texts.dialog : texts.page, scope);
    }
    // Items are added in the order of offeredScopes(), so the index carries over. A scope that is
    // not offered gives -1, which leaves the list with nothing selected.
    m_scope->setCurrentIndex(int(m_state.offeredScopes().indexOf(m_state.scope())));
    m_scope->setObjectName(u"gauge-scope-"_s + m_state.scope());
    m_scope->setEnabled(!m_state.busy());
}

void GaugeEditorScreen::buildPage()
{
    setObjectName(u"gauge-editor-page"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new MacosAppBar(u"Customise gauges"_s, this);
    bar->setImpliesBack(false);
    auto *back = new CVIconButton(u"arrow_back"_s, u"Back"_s, QSize(36, 36), 20);
    back->setObjectName(u"gauge-editor-back"_s);
    back->setColour(CV::ink(this));
    connect(back, &CVIconButton::clicked, this, &GaugeEditorScreen::close);
    bar->setLeading(back);
    m_back = back;
    m_save = new QPushButton(u"Save"_s);
    m_save->setObjectName(u"gauge-editor-save"_s);
    m_save->setFlat(true);
    // The lambda drops the returned task: a QCoro coroutine starts at once and runs on without
    // being awaited, and its result reaches the user through `m_state`.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    bar->setActions({m_save});
    root->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(8);
    column->addWidget(textLabel(m_inputs.assetTitle, CV::heading(this), content));
    column->addWidget(
        textLabel(u"Choose which gauges appear, then pin and order the ones you use most."_s,
                  CV::body(this), content));
    column->addWidget(textLabel(
        u"Main map cards use an equal size. Tracker readings and meters share a compact panel below them, with ignition totals first. Saved sizes apply to the web gauges and the compact readings."_s,
        CV::small(this), content));
    column->addWidget(textLabel(u"Save settings for"_s, CV::small(this), content));
    m_scope = scopeChooser(content);
    column->addWidget(m_scope);
    m_explanation = textLabel(QString(), CV::small(this), content);
    column->addWidget(m_explanation);
    CVTextStyle error = CV::body(this);
    error.colour = QColor::fromRgb(kErrorColour);
    m_error = textLabel(QString(), error, content);
    m_error->setObjectName(u"gauge-editor-error"_s);
    column->addWidget(m_error);
    column->addWidget(textLabel(u"Pinned, in order"_s, CV::heading(this), content));
    auto *pinned = new QWidget(content);
    m_pinned = new QVBoxLayout(pinned);
    m_pinned->setContentsMargins(0, 0, 0, 0);
    m_pinned->setSpacing(6);
    column->addWidget(pinned);
    column->addWidget(textLabel(u"Available"_s, CV::heading(this), content));
    m_filter = new QLineEdit(content);
    m_filter->setObjectName(u"gauge-editor-filter"_s);
    m_filter->setPlaceholderText(u"Filter gauges…"_s);
    // 36 device pixels at a ratio of 2 make an 18 by 18 icon, which is the size painted below. The
    // inner block ends the painter, and with it the drawing, before the pixmap is used for the
    // icon.
    QPixmap search(36, 36);
    search.setDevicePixelRatio(2);
    search.fill(Qt::transparent);
    {
        QPainter painter(&search);
        paintCVIcon(painter, QRectF(0, 0, 18, 18), u"search"_s, CV::muted(this), 18);
    }
    m_filter->addAction(QIcon(search), QLineEdit::LeadingPosition);
    // The filter field is built once, outside the refilled columns, so it keeps its focus and
    // cursor while each keystroke refills the rows.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.setFilterText(text);
        edited();
    });
    column->addWidget(m_filter);
    auto *bulk = new QHBoxLayout;
    auto *showAll = new QPushButton(u"Show all"_s, content);
    showAll->setObjectName(u"gauge-editor-select-all"_s);
    auto *hideAll = new QPushButton(u"Hide all"_s, content);
    hideAll->setObjectName(u"gauge-editor-clear"_s);
    // The bulk buttons act on the filtered keys from the same source as the list, so a gauge that
    // the filter leaves out keeps its setting: with 3 of 12 gauges matching, "Hide all" covers 3.
    connect(showAll, &QPushButton::clicked, this, [this] {
        m_state.setAllVisible(m_state.filtered(m_state.keys()), true);
        edited();
    });
    connect(hideAll, &QPushButton::clicked, this, [this] {
        m_state.setAllVisible(m_state.filtered(m_state.keys()), false);
        edited();
    });
    m_buttons << showAll << hideAll;
    bulk->addWidget(showAll);
    bulk->addWidget(hideAll);
    bulk->addStretch(1);
    column->addLayout(bulk);
    auto *available = new QWidget(content);
    available->setObjectName(u"gauge-editor-available"_s);
    m_available = new QVBoxLayout(available);
    m_available->setContentsMargins(0, 0, 0, 0);
    m_available->setSpacing(6);
    column->addWidget(available);
    column->addWidget(textLabel(
        u"Unpinned gauges follow pinned gauges. Pin extra readings to include them while parked. Speed and engine diagnostics still follow activity; hidden gauges stay hidden."_s,
        CV::small(this), content));
    // An empty strip that refresh() fills with one button for each offered scope. Its layout must
    // stay a QHBoxLayout, as refresh() casts it to that type.
    m_resets = new QWidget(content);
    new QHBoxLayout(m_resets);
    m_resets->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_resets);
    m_saveSettings = new QPushButton(u"Save settings"_s, content);
    m_saveSettings->setObjectName(u"gauge-editor-save-settings"_s);
    m_saveSettings->setDefault(true);
    connect(m_saveSettings, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_saveSettings);
    column->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
}

// Lays out the dialog: a fixed header and footer around two panes with a scroll area each. Its
// list and bulk buttons take their gauges from catalogueKeys(), where the page uses keys();
// refresh() makes the same choice, and the two must agree.
void GaugeEditorScreen::buildDialog()
{
    setObjectName(u"gauge-editor-dialog"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *tune = new QLabel(this);
    tune->setFixedSize(22, 22);
    QPixmap icon(44, 44);
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        paintCVIcon(painter, QRectF(0, 0, 22, 22), u"tune"_s, CV::ink(this), 22);
    }
    tune->setPixmap(icon);
    header->addWidget(tune);
    CVTextStyle title = CV::heading(this);
    QLabel *titleLabel = textLabel(QString(), title, this);
    titleLabel->setWordWrap(false);
    titleLabel->setText(
        QFontMetrics(title.font())
            .elidedText(u"Customise gauges · "_s + m_inputs.assetTitle, Qt::ElideRight, 900));
    header->addWidget(titleLabel, 1);
    auto *close = new CVIconButton(u"close"_s, u"Close"_s, QSize(36, 36), 20, this);
    close->setObjectName(u"gauge-editor-close"_s);
    close->setColour(CV::ink(this));
    connect(close, &CVIconButton::clicked, this, &GaugeEditorScreen::close);
    m_back = close;
    header->addWidget(close);
    root->addLayout(header);
    m_status = textLabel(QString(), CV::small(this), this);
    m_status->setObjectName(u"gauge-editor-status"_s);
    m_status->setMargin(8);
    m_status->setStyleSheet(
        u"QLabel { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
            CV::field(this).name(QColor::HexArgb), CV::border(this).name(QColor::HexArgb)));
    root->addWidget(m_status);
    CVTextStyle error = CV::body(this);
    error.colour = QColor::fromRgb(kErrorColour);
    m_error = textLabel(QString(), error, this);
    m_error->setObjectName(u"gauge-editor-error"_s);
    root->addWidget(m_error);

    // The container has no layout; placePanes() sets the geometry of both panes, since they sit
    // side by side or stacked depending on the width.
    m_panes = new QWidget(this);
    m_availablePane = new QWidget(m_panes);
    auto *availableColumn = new QVBoxLayout(m_availablePane);
    availableColumn->setContentsMargins(0, 0, 0, 0);
    auto *availableTitle = new QHBoxLayout;
    availableTitle->addWidget(sectionTitle(u"Available"_s, m_availablePane));
    availableTitle->addStretch(1);
    auto *selectAll = new QPushButton(u"Select all"_s, m_availablePane);
    selectAll->setObjectName(u"gauge-editor-select-all"_s);
    selectAll->setFlat(true);
    auto *clear = new QPushButton(u"Clear"_s, m_availablePane);
    clear->setObjectName(u"gauge-editor-clear"_s);
    clear->setFlat(true);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        m_state.setAllVisible(m_state.filtered(m_state.catalogueKeys()), true);
        edited();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_state.setAllVisible(m_state.filtered(m_state.catalogueKeys()), false);
        edited();
    });
    m_buttons << selectAll << clear;
    availableTitle->addWidget(selectAll);
    availableTitle->addWidget(clear);
    availableColumn->addLayout(availableTitle);
    m_filter = new QLineEdit(m_availablePane);
    m_filter->setObjectName(u"gauge-editor-filter"_s);
    m_filter->setPlaceholderText(u"Filter gauges…"_s);
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.setFilterText(text);
        edited();
    });
    availableColumn->addWidget(m_filter);
    auto *availableScroll = new QScrollArea(m_availablePane);
    availableScroll->setFrameShape(QFrame::NoFrame);
    availableScroll->setWidgetResizable(true);
    auto *available = new QWidget;
    available->setObjectName(u"gauge-editor-available"_s);
    m_available = new QVBoxLayout(available);
    m_available->setContentsMargins(0, 0, 4, 0);
    m_available->setSpacing(2);
    availableScroll->setWidget(available);
    availableColumn->addWidget(availableScroll, 1);

    m_shownPane = new QWidget(m_panes);
    auto *shownColumn = new QVBoxLayout(m_shownPane);
    shownColumn->setContentsMargins(0, 0, 0, 0);
    auto *shownTitle = new QHBoxLayout;
    shownTitle->addWidget(sectionTitle(u"Shown, in order"_s, m_shownPane));
    shownTitle->addStretch(1);
    shownTitle->addWidget(textLabel(u"drag to reorder"_s, CV::small(this), m_shownPane));
    shownColumn->addLayout(shownTitle);
    auto *shownScroll = new QScrollArea(m_shownPane);
    shownScroll->setFrameShape(QFrame::NoFrame);
    shownScroll->setWidgetResizable(true);
    auto *pinned = new QWidget;
    m_pinned = new QVBoxLayout(pinned);
    m_pinned->setContentsMargins(0, 0, 4, 0);
    m_pinned->setSpacing(2);
    shownScroll->setWidget(pinned);
    shownColumn->addWidget(shownScroll, 1);
    shownColumn->addWidget(textLabel(
        u"Gauges you do not pin still appear automatically, after these, in the standard order. Hidden gauges never appear."_s,
        CV::small(this), m_shownPane));
    root->addWidget(m_panes, 1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    root->addWidget(divider);
    auto *footer = new QHBoxLayout;
    m_reset = new QPushButton(u"Reset"_s, this);
    m_reset->setObjectName(u"gauge-editor-reset"_s);
    m_resetMenu = new QMenu(m_reset);
    // The menu is filled anew at each opening because the offered scopes follow the document.
    // clear() deletes the old actions, which the menu owns, and each new action keeps its own copy
    // of the scope.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (m_resetMenu->isVisible()) {
            m_resetMenu->close();
            return;
        }
        m_resetMenu->clear();
        for (const QString &target : m_state.offeredScopes()) {
            QAction *action = m_resetMenu->addAction(resetText(target));
            action->setObjectName(u"gauge-editor-reset-"_s + target);
            connect(action, &QAction::triggered, this, [this, target] { reset(target); });
        }
        m_resetMenu->popup(m_reset->mapToGlobal(QPoint(0, m_reset->height())));
    });
    footer->addWidget(m_reset);
    footer->addStretch(1);
    m_scope = scopeChooser(this);
    m_scope->setFixedSize(240, 36);
    footer->addWidget(m_scope);
    auto *cancel = new QPushButton(u"Cancel"_s, this);
    cancel->setObjectName(u"gauge-editor-cancel"_s);
    connect(cancel, &QPushButton::clicked, this, &GaugeEditorScreen::close);
    m_buttons << cancel;
    footer->addWidget(cancel);
    m_save = new QPushButton(u"Save"_s, this);
    m_save->setObjectName(u"gauge-editor-save"_s);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    footer->addWidget(m_save);
    root->addLayout(footer);
}

void GaugeEditorScreen::paintEvent(QPaintEvent *)
{
    // The dialog is a card of its own over the dimmed panel.
    if (!m_inputs.asDialog)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::cardColour(this));
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

void GaugeEditorScreen::placePanes()
{
    if (!m_panes)
        return;
    const QRect area = m_panes->rect();
    // From 720 up the panes share the width with a gap of 24: at 720 each gets 348, and at 721 the
    // second takes the odd pixel and gets 349.
    if (area.width() >= 720) {
        const int half = (area.width() - 24) / 2;
        m_availablePane->setGeometry(0, 0, half, area.height());
        m_shownPane->setGeometry(half + 24, 0, area.width() - half - 24, area.height());
    } else {
        // Stacked, the upper pane gets three fifths of what the gap of 12 leaves: a height of 512
        // gives 300 above and 200 below. Multiplying before dividing keeps the integer rounding
        // small.
        const int top = (area.height() - 12) * 3 / 5;
        m_availablePane->setGeometry(0, 0, area.width(), top);
        m_shownPane->setGeometry(0, top + 12, area.width(), area.height() - top - 12);
    }
}

void GaugeEditorScreen::resizeEvent(QResizeEvent *event)
{
    // The layout has already resized the pane container when this runs, because Qt passes a resize
    // to the layout before the widget's own handler.
    QWidget::resizeEvent(event);
    placePanes();
}

bool GaugeEditorScreen::resetMenuOpen() const
{
    return m_resetMenu && m_resetMenu->isVisible();
}

// Handles columns of widgets and stretches, not nested layouts. Deleting the item alone would
// leave its widget on screen without a place in the layout, so the widget is scheduled for
// deletion as well.
void GaugeEditorScreen::clearColumn(QVBoxLayout *column)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// One pinned gauge with its handle, size and unpin button. The handlers for moving and sizing keep
// `position`, which is right until the order changes; each edit therefore queues a refill that
// builds the rows again with new positions. `pin` is read while building and not captured, as it
// refers into the state's list.
QWidget *GaugeEditorScreen::pinRow(int position, QWidget *parent)
{
    const GaugePin &pin = m_state.order().at(position);
    const QString key = pin.key;
    auto *row = new QFrame(parent);
    row->setObjectName(key);
    row->setFrameShape(m_inputs.asDialog ? QFrame::NoFrame : QFrame::StyledPanel);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    QWidget *list = parent;
    auto *handle = new PinHandle(
        m_inputs.asDialog ? u"drag_indicator"_s : u"drag_handle"_s,
        [this, position, list](QPoint global) {
            // Picks the last row whose top is at or above the pointer, so a gap belongs to the row
            // before it. Rows at 0, 40 and 80 with a drop at 70 give index 1; a drop below the
            // list gives the last item, and one above it gives 0, where the loop alone would leave
            // `position`.
            const QPoint inside = list->mapFromGlobal(global);
            int target = position;
            for (int at = 0; at < m_pinned->count(); ++at) {
                const QRect geometry = m_pinned->itemAt(at)->geometry();
                if (inside.y() >= geometry.top())
                    target = at;
            }
            if (inside.y() < 0)
                target = 0;
            // In the dialog the column ends with a stretch, which the loop counts too: three pins
            // make four items, and a drop far below them finds index 3, cut to 2 here.
            m_state.move(position, std::min(target, int(m_state.order().size()) - 1));
            edited();
        },
        row);
    handle->setEnabled(!m_state.busy());
    line->addWidget(handle);
    if (m_inputs.asDialog)
        line->addWidget(textLabel(QString::number(position + 1) + u'.', CV::small(this), row));
    line->addWidget(new ElidedLabel(m_state.label(key), CV::body(this), row), 1);
    auto *size = new QComboBox(row);
    size->setObjectName(u"gauge-size"_s);
    for (GaugeSize choice : {GaugeSize::small, GaugeSize::medium, GaugeSize::large})
        size->addItem(gaugeSizeLabel(choice), int(choice));
    // Uses the enum's number as the list index, which holds as long as small, medium and large are
    // numbered 0, 1 and 2 in the order they are added.
    size->setCurrentIndex(int(pin.size));
    size->setEnabled(!m_state.busy());
    connect(size, &QComboBox::activated, this, [this, position, size](int index) {
        m_state.setSize(position, GaugeSize(size->itemData(index).toInt()));
        edited();
    });
    line->addWidget(size);
    auto *unpin = new CVIconButton(m_inputs.asDialog ? u"close"_s : u"push_pin"_s,
                                   u"Unpin (automatic order)"_s, QSize(32, 32), 18, row);
    unpin->setObjectName(u"gauge-unpin"_s);
    unpin->setColour(CV::muted(this));
    unpin->setEnabled(!m_state.busy());
    connect(unpin, &CVIconButton::clicked, this, [this, key] {
        m_state.pin(key);
        edited();
    });
    line->addWidget(unpin);
    return row;
}

QWidget *GaugeEditorScreen::availableRow(const QString &key, QWidget *parent)
{
    auto *row = new TapRow(
        [this, key] {
            m_state.toggleVisible(key);
            edited();
        },
        parent);
    row->setObjectName(u"gauge-editor-available-"_s + key);
    row->setFrameShape(m_inputs.asDialog ? QFrame::NoFrame : QFrame::StyledPanel);
    // Disabling the row before its children are made disables them as well, since Qt hands the
    // state down; the check box and pin button need no call of their own.
    row->setEnabled(!m_state.busy());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto *tick = new QCheckBox(row);
    tick->setObjectName(u"gauge-editor-shown"_s);
    tick->setChecked(m_state.shown(key));
    // The tick passes its new state, while a tap on the row toggles. clicked is not sent by
    // setChecked(), so filling the row is no edit.
    connect(tick, &QCheckBox::clicked, this, [this, key](bool ticked) {
        m_state.setVisible(key, ticked);
        edited();
    });
    line->addWidget(tick);
    const GaugeValue *reading = m_state.value(key);
    const bool live = reading && reading->hasReading();
    if (m_inputs.asDialog) {
        line->addWidget(new ElidedLabel(m_state.label(key), CV::body(this), row), 1);
        // A live reading takes the chip even for a gauge that is hidden by default, and an empty
        // unit leaves no trailing space: 12.6 with unit V gives "12.6 V", without a unit "12.6".
        const QString chip = live ? gaugeDisplayValue(*reading)
                + (reading->unit.isEmpty() ? QString() : u' ' + reading->unit)
            : isDefaultHiddenGauge(key) ? u"hidden by default"_s
                                        : u"no reading"_s;
        QColor tint = live ? QColor::fromRgb(kLiveChip) : CV::muted(this);
        QColor fill = tint;
        fill.setAlphaF(0.12);
        QLabel *chipLabel = textLabel(chip, CV::small(this), row);
        chipLabel->setObjectName(u"gauge-editor-chip"_s);
        chipLabel->setWordWrap(false);
        // HexArgb keeps the alpha of 0.12 in the style sheet; the default name() would drop it and
        // paint the chip solid.
        chipLabel->setStyleSheet(
            u"QLabel { background: %1; border-radius: 8px; padding: 2px 8px; }"_s.arg(
                fill.name(QColor::HexArgb)));
        line->addWidget(chipLabel);
    } else {
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(m_state.label(key), CV::body(this), row));
        // The first match wins, from the user's own choice to the fallback: a hidden key reads
        // "Hidden" even if pinned, and a pinned one reads "Pinned" even if it has no reading or is
        // hidden by default.
        const QString status = m_state.hidden().contains(key) ? u"Hidden"_s
            : m_state.isPinned(key)                           ? u"Pinned"_s
            : isDefaultHiddenGauge(key)                       ? u"Hidden by default"_s
            : !live                                           ? u"No reading"_s
                                                              : u"Automatic"_s;
        QLabel *statusLabel = textLabel(status, CV::small(this), row);
        statusLabel->setObjectName(u"gauge-editor-row-status"_s);
        texts->addWidget(statusLabel);
        line->addLayout(texts, 1);
    }
    const bool pinned = m_state.isPinned(key);
    auto *pin = new CVIconButton(u"push_pin"_s, pinned ? u"Unpin"_s : u"Pin first"_s, QSize(32, 32),
                                 18, row);
    pin->setObjectName(u"gauge-pin"_s);
    pin->setColour(pinned ? CV::accent(this) : CV::muted(this));
    pin->setOn(pinned);
    connect(pin, &CVIconButton::clicked, this, [this, key] {
        m_state.pin(key);
        edited();
    });
    line->addWidget(pin);
    return row;
}

void GaugeEditorScreen::fillPinned(QVBoxLayout *column)
{
    QWidget *list = column->parentWidget();
    if (m_state.order().isEmpty()) {
        CVTextStyle style = CV::small(this);
        QLabel *empty = textLabel(
            m_inputs.asDialog ? u"Nothing pinned — pin gauges on the left to place them first."_s
                              : u"No gauges pinned. Visible readings appear automatically."_s,
            style, list);
        if (m_inputs.asDialog) {
            QFont italic = empty->font();
            italic.setItalic(true);
            empty->setFont(italic);
        }
        column->addWidget(empty);
    }
    for (int at = 0; at < m_state.order().size(); ++at)
        column->addWidget(pinRow(at, list));
    if (m_inputs.asDialog)
        column->addStretch(1);
}

void GaugeEditorScreen::fillAvailable(QVBoxLayout *column, const QStringList &keys)
{
    QWidget *list = column->parentWidget();
    const QStringList shown = m_state.filtered(keys);
    if (shown.isEmpty()) {
        const QString text = !m_inputs.asDialog && keys.isEmpty()
            ? u"No gauge keys known for this asset yet."_s
            : u"No gauges match the filter."_s;
        column->addWidget(textLabel(text, CV::small(this), list));
    }
    for (const QString &key : shown)
        column->addWidget(availableRow(key, list));
    if (m_inputs.asDialog)
        column->addStretch(1);
}

// Refills all that depends on the state, so it can follow any change. The readings are fetched
// first because the rows show their values; without a source function the state keeps what it had.
void GaugeEditorScreen::refresh()
{
    if (m_inputs.readings)
        m_state.setReadings(m_inputs.readings());
    clearColumn(m_pinned);
    fillPinned(m_pinned);
    clearColumn(m_available);
    fillAvailable(m_available, m_inputs.asDialog ? m_state.catalogueKeys() : m_state.keys());
    fillScopes();
    const ScopeTexts texts = scopeTexts(m_state.scope(), m_state.document().clientName);
    if (m_explanation)
        m_explanation->setText(texts.explanation);
    if (m_status) {
        // Two pins and one hidden gauge give "3 pinned or hidden"; with neither, the line says
        // that the inherited layout is followed.
        const qsizetype count = m_state.order().size() + m_state.hidden().size();
        m_status->setText((count == 0 ? u"Following the inherited layout"_s
                                      : QString::number(count) + u" pinned or hidden"_s)
                          + u" · "_s + texts.status);
    }
    m_error->setText(m_state.error().value_or(QString()));
    m_error->setVisible(m_state.error().has_value());
    if (m_resets) {
        QLayout *row = m_resets->layout();
        while (QLayoutItem *item = row->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        for (const QString &target : m_state.offeredScopes()) {
            auto *button = new QPushButton(resetText(target), m_resets);
            button->setObjectName(u"gauge-editor-reset-"_s + target);
            button->setFlat(true);
            button->setEnabled(!m_state.busy());
            connect(button, &QPushButton::clicked, this, [this, target] { reset(target); });
            row->addWidget(button);
        }
        static_cast<QHBoxLayout *>(row)->addStretch(1);
    }
    setBusyLook();
}

// Covers the controls that are built once; the rows, the scope list and the page's reset buttons
// get their state while being refilled. Both Save buttons follow canSave() instead of `idle`.
void GaugeEditorScreen::setBusyLook()
{
    const bool idle = !m_state.busy();
    for (QPushButton *button : std::as_const(m_buttons)) {
        if (button)
            button->setEnabled(idle);
    }
    m_filter->setEnabled(idle);
    if (m_back)
        m_back->setEnabled(idle);
    if (m_reset)
        m_reset->setEnabled(idle);
    m_save->setEnabled(m_state.canSave());
    m_save->setText(m_state.busy() ? u"…"_s : u"Save"_s);
    if (m_saveSettings)
        m_saveSettings->setEnabled(m_state.canSave());
}

void GaugeEditorScreen::edited()
{
    // Rebuilt after the control that asked has finished its own signal.
    QMetaObject::invokeMethod(this, &GaugeEditorScreen::refresh, Qt::QueuedConnection);
}

// Walks up from the editor to the nearest Route and pops it only if it is current, so a route
// opened on top is not popped in its stead. `m_closed` stops a second pop from a repeated click,
// and a running request blocks closing altogether.
void GaugeEditorScreen::close()
{
    if (m_state.busy() || m_closed)
        return;
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        auto *route = qobject_cast<Route *>(widget);
        if (!route)
            continue;
        if (route->navigator() && route->isCurrent()) {
            m_closed = true;
            route->navigator()->pop();
        }
        return;
    }
}

void GaugeEditorScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape is accepted in all cases so that it does not travel on to a parent: it closes an open
    // reset menu first, then the dialog, and on the page it does nothing.
    event->accept();
    if (resetMenuOpen())
        m_resetMenu->close();
    else if (m_inputs.asDialog)
        close();
}

void GaugeEditorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Puts the focus in the dialog from the start, so Escape reaches keyPressEvent() before the
    // user has clicked anything.
    if (m_inputs.asDialog)
        setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> GaugeEditorScreen::save()
{
    // begin() stands last so that it does not run when saving is not possible or there is no
    // service. Once it has succeeded, the paths that keep the editor open must call finish(), or
    // the controls would stay locked.
    if (!m_state.canSave() || !m_inputs.api || !m_state.begin())
        co_return;
    refresh();
    // The editor and the service can be destroyed while the request is awaited. The guard and the
    // request body are made beforehand, and no member is touched after the await until `self` has
    // been tested.
    QPointer<GaugeEditorScreen> self(this);
    QPointer<LiveMapApi> api = m_inputs.api;
    const QJsonObject body = m_state.saveBody(m_inputs.assetId);
    std::optional<QString> failure;
    try {
        co_await saveGaugeLayout(*api, body);
    } catch (const LiveMapException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = u"Could not save gauge settings. Try again."_s;
    }
    if (!self || m_closed)
        co_return;
    if (!failure) {
        // finish() comes first, since close() returns without doing anything while the state is
        // busy.
        m_state.finish();
        close();
        co_return;
    }
    m_state.finish(failure);
    refresh();
}

// Resets the layout of one scope, then loads the document now in force. `target` is taken by
// value, so the coroutine has its own copy and does not lean on the button or menu action that
// started it.
QCoro::Task<> GaugeEditorScreen::reset(QString target)
{
    if (!m_inputs.api || !m_state.begin())
        co_return;
    refresh();
    QPointer<GaugeEditorScreen> self(this);
    QPointer<LiveMapApi> api = m_inputs.api;
    const QJsonObject body = GaugeEditorState::resetBody(target, m_inputs.assetId);
    std::optional<QString> failure;
    bool accepted = false;
    std::optional<GaugeLayoutDocument> document;
    try {
        co_await resetGaugeLayout(*api, body);
        // Separates a reset that failed from one that went through but could not be reloaded. The
        // first ends in finish() with `failure`, the second in resetNotReloaded().
        accepted = true;
        // The service may have gone during the first await; throwing here leads into the handler
        // below, with `accepted` already true.
        if (!api)
            throw LiveMapException(u"Could not reset gauge settings. Try again."_s);
        document = co_await fetchGaugeLayout(*api, m_inputs.assetId);
    } catch (const LiveMapException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = u"Could not reset gauge settings. Try again."_s;
    }
    if (!self || m_closed)
        co_return;
    if (document) {
        m_state.applyDocument(std::move(*document));
        m_state.finish();
    } else if (accepted) {
        m_state.resetNotReloaded();
    } else {
        m_state.finish(failure);
    }
    refresh();
}
