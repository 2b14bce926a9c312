/*
 * Builds the selected asset's header as a tree of Qt widgets and replaces that tree when its data
 * or its width band changes. Data comes in through setInputs() and stays in m_inputs; rebuild()
 * turns it into rows stacked in m_column, and the helpers for optional parts return null when they
 * have nothing to show. Clicks go out as signals and leave m_inputs alone, so the display changes
 * only once the owner hands back new inputs. m_layoutClass remembers the width band of the current
 * tree, which spares a rebuild on each small resize.
 */
#include "app/asset_control/asset_page/asset_control_detail_header.h"

#include "app/asset_control/asset_page/asset_page_rules.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_inspector/asset_photo.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Goes through AssetControlStyle::readable() before it is painted, so the colour on screen may
// differ from this one.
const QColor kOdometer {0x4F, 0x57, 0xCF};

// An empty string means the status has no colour of its own; identityRow() tests for that and uses
// the muted colour instead.
QString statusLabelColour(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::active:
        return AssetPageColours::kGreen.name();
    case AssetControlStatus::activationReady:
        return AssetPageColours::kAmber.name();
    case AssetControlStatus::deactivated:
        return AssetPageColours::kRed.name();
    case AssetControlStatus::all:
        break;
    }
    return {};
}

QLabel *textLabel(const QString &text, QWidget *parent, qreal size, bool muted = false)
{
    auto *label = new QLabel(text, parent);
    // Asset names and labels are data, so QLabel must not guess at rich text: a name containing
    // markup is shown letter for letter.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // QFont takes whole pixel sizes, so the cast cuts the fraction: 12.5 gives 12 and 10.5 gives
    // 10.
    font.setPixelSize(int(size));
    label->setFont(font);
    if (muted)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The label's text is the icon's name, and the font from cvIconFont() turns it into a symbol.
// Setting another font on this label would show the bare word.
QLabel *iconLabel(const QString &icon, QWidget *parent, int size, const QColor &colour)
{
    auto *label = new QLabel(icon, parent);
    label->setFont(cvIconFont(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// A view with a copy button that shows while the pointer is over it.
class CopyOnHover : public QWidget
{
public:
    // Adding child to the row layout makes this widget its parent, so deleting the wrapper deletes
    // the wrapped view as well.
    CopyOnHover(QWidget *child, const QString &value, const QString &label,
                std::function<void(const QString &)> notify, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"asset-control-copy-"_s + label);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(child);
        m_button = new CVIconButton(u"content_copy"_s, u"Copy "_s + label, QSize(22, 22), 14, this);
        m_button->setColour(CV::muted(this));
        // A hidden widget takes no room in a layout. The stretch at the end of the row absorbs the
        // difference, so the child keeps its place on the left when the button comes and goes.
        m_button->setVisible(false);
        // The texts and the callback are captured by copy, because a click comes long after the
        // constructor's reference arguments have gone.
        connect(m_button, &QAbstractButton::clicked, this, [value, label, notify] {
            QApplication::clipboard()->setText(value);
            // The label is kept in lower case for "Copy serial number" and capitalised for the
            // message, which becomes "Copied Serial number." The emptiness check is needed because
            // an empty string has no element 0 to write to.
            QString shown = label;
            if (!shown.isEmpty())
                shown[0] = shown[0].toUpper();
            notify(u"Copied "_s + shown + u"."_s);
        });
        row->addWidget(m_button);
        row->addStretch(1);
    }

protected:
    // Moving the pointer from the child onto the button stays within this widget, so no leave
    // event hides the button before it can be clicked.
    void enterEvent(QEnterEvent *) override { m_button->setVisible(true); }
    void leaveEvent(QEvent *) override { m_button->setVisible(false); }

private:
    CVIconButton *m_button = nullptr;
};

// Returns the first action with this key, or null if there is none. The pointer leads into
// detail.actions, so it must not be kept once the detail is replaced.
const AssetControlAction *actionOf(const AssetControlDetail &detail, const QString &key)
{
    for (const AssetControlAction &action : detail.actions) {
        if (action.key == key)
            return &action;
    }
    return nullptr;
}

// Tests the same five capabilities from which menuRows() makes its management rows. A capability
// added in one place has to be added in the other.
bool anyCapability(const AssetControlCapabilities &capabilities)
{
    return !capabilities.editableFields.isEmpty() || capabilities.move || capabilities.activate
        || capabilities.deactivate || capabilities.activationReady;
}

} // namespace

// The id fallback means the title always has some text, even for an asset with neither reference
// nor name.
QString assetControlAssetTitle(const AssetControlAsset &asset)
{
    if (!asset.reference.isEmpty())
        return asset.reference;
    if (!asset.name.isEmpty())
        return asset.name;
    return u"Asset "_s + asset.id;
}

AssetControlDetailHeader::AssetControlDetailHeader(AssetControlDetailHeaderInputs inputs,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"asset-control-detail-header"_s);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // Needs m_column, so it comes last. The widget has not been laid out yet and width() is
    // provisional here; resizeEvent() rebuilds if the real width falls in another band.
    rebuild();
}

void AssetControlDetailHeader::setInputs(AssetControlDetailHeaderInputs inputs)
{
    // The comparison covers now as well, so a later time alone is enough to rebuild the header and
    // bring the report age up to date. Equal inputs keep the present widgets, and with them an
    // open menu or a hovered button.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    rebuild();
}

void AssetControlDetailHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Gives 0 below 520, 1 from 520 to 719 and 2 from 720. Going from 600 to 700 stays in band 1
    // and costs nothing, while 700 to 730 moves to band 2 and rebuilds. The formula has to match
    // the one in rebuild(); at widths where the two disagreed, each resize would rebuild.
    const int layoutClass = (width() >= 520 ? 1 : 0) + (width() >= 720 ? 1 : 0);
    if (layoutClass != m_layoutClass)
        rebuild();
}

void AssetControlDetailHeader::rebuild()
{
    m_layoutClass = (width() >= 520 ? 1 : 0) + (width() >= 720 ? 1 : 0);
    // takeAt() hands the item to the caller, so both the item and its widget are deleted here.
    // Helpers first create their widgets under this header, but adding them to a layout moves them
    // under that layout's widget, so clearing the top rows clears the whole tree.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool roomy = m_layoutClass >= 1;
    const bool metricsInline = m_layoutClass >= 2;
    m_column->addWidget(identityRow(roomy, metricsInline));
    // In band 2 identityRow() has already placed the chips beside the title. Band 1 gives them a
    // row of their own, and band 0 does the same with compact chips.
    if (!metricsInline) {
        if (QWidget *chips = metrics(!roomy))
            m_column->addWidget(chips);
    }

    const AssetControlAsset &asset = m_inputs.detail.asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    auto *received = new QWidget(this);
    auto *receivedRow = new QHBoxLayout(received);
    receivedRow->setContentsMargins(0, 0, 0, 0);
    receivedRow->setSpacing(6);
    receivedRow->addWidget(iconLabel(u"schedule"_s, received, 14, CV::muted(this)));
    // The age is counted up to m_inputs.now and not to the system clock, so the text stands still
    // until new inputs arrive, even if a resize rebuilds it.
    QLabel *age = textLabel(assetPageReportAge(asset, live, m_inputs.now), received, 12, true);
    age->setObjectName(u"asset-control-received"_s);
    receivedRow->addWidget(age);
    receivedRow->addStretch(1);
    m_column->addWidget(received);

    if (QWidget *actions = quickActions())
        m_column->addWidget(actions);
}

// Places photo, text column, inline chips, star and menu from left to right. Only the text column
// has a stretch factor, so it takes the spare width and pushes what follows to the right edge.
QWidget *AssetControlDetailHeader::identityRow(bool roomy, bool metricsInline)
{
    const AssetControlAsset &asset = m_inputs.detail.asset;
    const LiveMapAsset live = LiveMapAsset::fromJson(asset.id, asset.snapshot());
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *photo = new AssetPhoto(roomy ? 72 : 56, true, u"local_shipping"_s, row);
    photo->setDark(CV::of(this) != CVTheme::light);
    // The snapshot's image address is used only with the platform's own client; otherwise the
    // photo is given no address, just the origin and the title.
    photo->setPhoto(m_inputs.platformClient ? live.imageUrl() : std::nullopt, m_inputs.origin,
                    assetControlAssetTitle(asset));
    layout->addWidget(photo, 0, Qt::AlignTop);

    auto *text = new QWidget(row);
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    const QString title = assetControlAssetTitle(asset);
    QLabel *titleLabel = textLabel(title, text, roomy ? 24 : 20);
    titleLabel->setObjectName(u"asset-control-detail-title"_s);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    QPalette titlePalette = titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, AssetControlStyle::link(this));
    titleLabel->setPalette(titlePalette);
    // CopyOnHover declares no signals and reports through a callback, which is turned into this
    // header's notified() here.
    titleRow->addWidget(new CopyOnHover(
        titleLabel, title, u"reference"_s,
        [this](const QString &message) { Q_EMIT notified(message); }, text));
    QLabel *pill = textLabel(asset.statusLabel(), text, 11);
    pill->setObjectName(u"asset-control-status-pill"_s);
    const QColor statusColour = statusLabelColour(asset.status).isEmpty()
        ? CV::muted(this)
        : QColor(statusLabelColour(asset.status));
    QColor tint = statusColour;
    tint.setAlphaF(0.12);
    // HexArgb writes the alpha of 0.12 into the style sheet. A plain name() would drop it and fill
    // the pill with the solid status colour behind its text.
    pill->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px;"
        " font-weight: 600; }"_s.arg(tint.name(QColor::HexArgb),
                                     AssetControlStyle::readable(statusColour, this).name()));
    titleRow->addWidget(pill, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    QStringList subtitle;
    // The name is left out when it already serves as the title. Reference "T-12" and name "Truck"
    // give the title "T-12" and a subtitle starting with "Truck"; without the reference, "Truck"
    // moves up and the subtitle starts with the site.
    if (!asset.name.isEmpty() && asset.name != title)
        subtitle.append(asset.name);
    for (const QString &part : {asset.siteName, asset.customerName}) {
        if (!part.isEmpty())
            subtitle.append(part);
    }
    if (!subtitle.isEmpty()) {
        QLabel *line = textLabel(subtitle.join(u" · "_s), text, 12.5, true);
        line->setObjectName(u"asset-control-detail-subtitle"_s);
        column->addWidget(line);
    }

    QStringList categories;
    for (const AssetControlCategory &category : asset.categories)
        categories.append(category.name);
    // The icon name doubles as the row's identity: the loop below recognises the serial number by
    // "memory" and gives it a copy button. Changing that icon means changing the test too.
    const std::pair<QString, QString> facts[] = {
        {u"memory"_s, asset.serialNumber},
        {u"sensors"_s, asset.trackerLabel},
        {u"sell"_s, categories.join(u", "_s)},
    };
    // This layout has no parent until addLayout() takes it over, which is why it is deleted by
    // hand when there are no facts.
    auto *factsRow = new QHBoxLayout;
    factsRow->setSpacing(10);
    bool anyFact = false;
    for (const auto &[icon, value] : facts) {
        if (value.isEmpty())
            continue;
        anyFact = true;
        auto *fact = new QWidget(text);
        auto *factLayout = new QHBoxLayout(fact);
        factLayout->setContentsMargins(0, 0, 0, 0);
        factLayout->setSpacing(4);
        factLayout->addWidget(iconLabel(icon, fact, 14, CV::muted(this)));
        factLayout->addWidget(textLabel(value, fact, 12, true));
        if (icon == u"memory") {
            factsRow->addWidget(new CopyOnHover(
                fact, value, u"serial number"_s,
                [this](const QString &message) { Q_EMIT notified(message); }, text));
        } else {
            factsRow->addWidget(fact);
        }
    }
    factsRow->addStretch(1);
    if (anyFact)
        column->addLayout(factsRow);
    else
        delete factsRow;
    layout->addWidget(text, 1);

    if (metricsInline) {
        if (QWidget *chips = metrics(false))
            layout->addWidget(chips, 0, Qt::AlignTop);
    }
    layout->addWidget(favouriteButton(), 0, Qt::AlignTop);
    if (QWidget *menu = menuButton())
        layout->addWidget(menu, 0, Qt::AlignTop);
    return row;
}

// Returns null when neither reading is stored, and callers then add nothing. The compact form
// drops the label line, leaving the label in the tooltip.
QWidget *AssetControlDetailHeader::metrics(bool compact)
{
    const AssetControlAsset &asset = m_inputs.detail.asset;
    struct Metric
    {
        QString key;
        QString label;
        std::optional<double> value;
        QString unit;
        QString icon;
        QColor colour;
    };
    const Metric all[] = {
        {u"engine_hours"_s, u"Engine hours"_s, asset.engineHours, u"hrs"_s, u"timer"_s,
         AssetControlStyle::link(this)},
        {u"odometer_km"_s, u"Odometer"_s, asset.odometer, u"km"_s, u"speed"_s,
         AssetControlStyle::readable(kOdometer, this)},
    };
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    bool any = false;
    for (const Metric &metric : all) {
        // Tests whether a reading exists, not how large it is: a stored 0 still gets its chip.
        if (!metric.value)
            continue;
        any = true;
        auto *chip = new QFrame(box);
        chip->setObjectName(u"asset-control-metric-"_s + metric.key);
        chip->setToolTip(metric.label);
        chip->setFrameShape(QFrame::StyledPanel);
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 6, 10, 6);
        chipRow->setSpacing(6);
        chipRow->addWidget(iconLabel(metric.icon, chip, 16, metric.colour));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        if (!compact)
            texts->addWidget(textLabel(metric.label, chip, 10.5, true));
        QLabel *value = textLabel(assetControlNumber(metric.value) + u' ' + metric.unit, chip,
                                  compact ? 14 : 16);
        value->setObjectName(u"asset-control-metric-value-"_s + metric.key);
        QFont font = value->font();
        font.setBold(true);
        value->setFont(font);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, metric.colour);
        value->setPalette(palette);
        texts->addWidget(value);
        chipRow->addLayout(texts);
        row->addWidget(chip);
    }
    if (!any) {
        // The box is already a child of the header but in no layout, so rebuild() would not find
        // it to delete; without this, an empty widget would be left behind on each rebuild.
        delete box;
        return nullptr;
    }
    row->addStretch(1);
    return box;
}

QWidget *AssetControlDetailHeader::quickActions()
{
    const AssetControlDetail &detail = m_inputs.detail;
    // One flag serves two buttons: "View in map" and "History" both depend on the detail's "map"
    // action.
    const bool map = actionOf(detail, u"map"_s);
    const bool edit = m_inputs.management && !detail.asset.capabilities.editableFields.isEmpty();
    // key becomes the button's object name, while action is the string sent with
    // actionRequested().
    struct Quick
    {
        QString label;
        QString key;
        QString action;
        bool shown;
    };
    // The order here is the order on screen. For the immobilise entry, value_or(true) merely
    // supplies a label while the state is unknown, and has_value() keeps the button hidden until
    // then. On the full page, true shows "Immobilise" and false shows "Mobilise".
    const Quick all[] = {
        {u"View in map"_s, u"asset-control-map"_s, u"map"_s, map},
        {u"Edit"_s, u"asset-control-edit"_s, u"edit"_s, edit},
        {u"Pre-start"_s, u"asset-control-prestart"_s, u"prestart"_s,
         bool(actionOf(detail, u"prestart"_s))},
        {u"History"_s, u"asset-control-history"_s, u"history"_s, map},
        {m_inputs.immobilise.value_or(true) ? u"Immobilise"_s : u"Mobilise"_s,
         u"asset-control-immobilise"_s, u"immobilise"_s,
         m_inputs.page && m_inputs.immobilise.has_value()},
        {u"Share link"_s, u"asset-control-share"_s, u"share"_s,
         m_inputs.page && m_inputs.platformClient},
        {u"Servicing"_s, u"asset-control-servicing"_s, u"servicing"_s,
         m_inputs.page && m_inputs.servicing},
        {u"Full page"_s, u"asset-control-open-page"_s, u"open-page"_s, !m_inputs.page},
    };
    auto *box = new QWidget(this);
    auto *wrap = new CVWrapLayout(8, 8, box);
    bool any = false;
    const QColor link = AssetControlStyle::link(this);
    for (const Quick &quick : all) {
        if (!quick.shown)
            continue;
        any = true;
        auto *button = new QPushButton(quick.label, box);
        button->setObjectName(quick.key);
        button->setCursor(Qt::PointingHandCursor);
        // Both "Immobilise" and "Mobilise" carry the action "immobilise", so both are drawn in red
        // and the signal alone does not tell them apart.
        const bool alarm = quick.action == u"immobilise";
        const QColor colour
            = alarm ? AssetControlStyle::readable(AssetPageColours::kRed, this) : link;
        QColor outline = colour;
        outline.setAlphaF(alarm ? 0.6 : 0.5);
        button->setStyleSheet(u"QPushButton { color: %1; border: 1px solid %2; border-radius: 15px;"
                              " padding: 5px 14px; background: transparent; }"_s.arg(
                                  colour.name(), outline.name(QColor::HexArgb)));
        // Copied for the lambda, since quick refers into a local array that is gone by the time of
        // a click.
        const QString action = quick.action;
        connect(button, &QPushButton::clicked, this,
                [this, action] { Q_EMIT actionRequested(action); });
        wrap->addWidget(button);
    }
    if (!any) {
        delete box;
        return nullptr;
    }
    return box;
}

QWidget *AssetControlDetailHeader::favouriteButton()
{
    const bool favourite = m_inputs.favourite;
    auto *button = new CVIconButton(
        favourite ? u"star"_s : u"star_border"_s,
        favourite ? u"Remove from favourites"_s : u"Add to favourites"_s, QSize(36, 36), 20, this);
    button->setObjectName(u"asset-control-favourite-"_s + m_inputs.detail.asset.id);
    button->setColour(favourite ? AssetPageColours::kAmber : CV::muted(this));
    // While a change is pending the hourglass replaces either star, but the colour still follows
    // the favourite state in the inputs.
    if (m_inputs.favouritePending)
        button->setIconName(u"hourglass_empty"_s);
    // A click counts only once the favourites are loaded and no change is under way, which stops a
    // second toggle from being sent on top of the first. The star itself flips when setInputs()
    // brings the new state.
    button->setEnabled(m_inputs.favouritesReady && !m_inputs.favouritePending);
    connect(button, &QAbstractButton::clicked, this, &AssetControlDetailHeader::favouriteToggled);
    return button;
}

QList<std::pair<QString, QString>> AssetControlDetailHeader::menuRows() const
{
    const AssetControlAsset &asset = m_inputs.detail.asset;
    const AssetControlCapabilities &can = asset.capabilities;
    const bool management = m_inputs.management;
    QList<std::pair<QString, QString>> rows;
    if (m_inputs.records)
        rows.append({u"records"_s, u"Changes & device log"_s});
    if (management && !can.editableFields.isEmpty())
        rows.append({u"edit"_s, u"Edit asset"_s});
    if (management && can.move)
        rows.append({u"move"_s, u"Move asset"_s});
    if (management && can.activate)
        rows.append({u"activate"_s, u"Activate subscription"_s});
    if (management && can.deactivate)
        rows.append({u"deactivate"_s, u"Deactivate subscription"_s});
    if (management && can.activationReady)
        rows.append({u"activation_ready"_s, u"Mark activation ready"_s});
    // Gathered separately because the divider has to come before these rows, and is wanted only if
    // there are some. Keys other than "settings" and "web", such as "map", make no menu row.
    QList<std::pair<QString, QString>> web;
    for (const AssetControlAction &action : m_inputs.detail.actions) {
        if (action.key == u"settings")
            web.append({action.key, u"Asset settings"_s});
        else if (action.key == u"web")
            web.append({action.key, action.label});
    }
    // The divider needs a web row below it and an edit or move row above it. Edit followed by
    // settings gets one; records followed directly by settings does not.
    if (!web.isEmpty() && management && (!can.editableFields.isEmpty() || can.move))
        rows.append({QString(), QString()});
    rows.append(web);
    return rows;
}

QWidget *AssetControlDetailHeader::menuButton()
{
    // Mirrors the conditions under which menuRows() yields a row, so the button never opens an
    // empty menu.
    const bool shown = m_inputs.records
        || (m_inputs.management && anyCapability(m_inputs.detail.asset.capabilities))
        || actionOf(m_inputs.detail, u"web"_s) || actionOf(m_inputs.detail, u"settings"_s);
    if (!shown)
        return nullptr;
    auto *button = new QToolButton(this);
    button->setObjectName(u"asset-control-actions"_s);
    button->setToolTip(u"Asset actions"_s);
    button->setText(u"more_vert"_s);
    button->setFont(cvIconFont(20));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_s);
    // setMenu() does not take ownership, so it is the parent given here that deletes the menu
    // together with the button.
    auto *menu = new QMenu(button);
    for (const auto &[value, text] : menuRows()) {
        if (value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(text);
        item->setObjectName(u"asset-control-action-"_s + value);
        const QString chosen = value;
        connect(item, &QAction::triggered, this, [this, chosen] { chooseMenu(chosen); });
    }
    button->setMenu(menu);
    return button;
}

void AssetControlDetailHeader::chooseMenu(const QString &value)
{
    // The link is looked up at the time of the choice, so it comes from the current inputs. If the
    // action has gone, nothing is sent; the return keeps these two keys from ever reaching
    // actionRequested().
    if (value == u"web" || value == u"settings") {
        if (const AssetControlAction *action = actionOf(m_inputs.detail, value))
            Q_EMIT webActionRequested(*action);
        return;
    }
    Q_EMIT actionRequested(value);
}
