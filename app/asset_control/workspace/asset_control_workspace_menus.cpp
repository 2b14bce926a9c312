/*
 * Builds the popup menus and header buttons of the workspace and keeps them in step with the
 * controller. The buttons are made once, while _syncMenus repaints them from controller state on
 * each sync. The menus work the other way round: a click builds a fresh one from the state at that
 * moment, shows it under its button and lets it delete itself on closing. Choices go back through
 * the controller, and those in the status menu are first checked against the session the menu was
 * opened in. The shortcuts dialog stands apart and draws on a fixed table.
 */
#include "app/asset_control/workspace/asset_control_workspace.h"

#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"
#include "app/asset_control/records/asset_control_status.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/asset_control/workspace/asset_control_workspace_views.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first value is the code matched against the client statuses of the hierarchy visibility, and
// it also ends the object name of the menu row. The order here is the order of the menu rows and
// of the names in the filter tooltip.
const QList<QPair<QString, QString>> kClientStatuses {
    {QStringLiteral("0"), QStringLiteral("Active")},
    {QStringLiteral("1"), QStringLiteral("Inactive")},
    {QStringLiteral("2"), QStringLiteral("Suspended")},
    {QStringLiteral("3"), QStringLiteral("Trial")},
    {QStringLiteral("4"), QStringLiteral("Closed")},
};

// Serves both as the rows of the asset subscription section and as the label lookup for the filter
// tooltip, so the two always use the same wording.
const QList<QPair<AssetControlStatus, QString>> kAssetStatuses {
    {AssetControlStatus::all, QStringLiteral("All statuses")},
    {AssetControlStatus::active, QStringLiteral("Active")},
    {AssetControlStatus::deactivated, QStringLiteral("Deactivated")},
    {AssetControlStatus::activationReady, QStringLiteral("Activation ready")},
};

// Ctrl+F works as the search key on every desktop; the sheet lists it so.
const QList<QPair<QString, QString>> kShortcutRows {
    {QStringLiteral("↑  ↓"), QStringLiteral("Previous or next asset")},
    {QStringLiteral("Space"), QStringLiteral("Tick or untick the asset")},
    {QStringLiteral("Ctrl F"), QStringLiteral("Search assets")},
    {QStringLiteral("Esc"), QStringLiteral("Clear the search, then ticked assets")},
};

// Only the list mode has wording of its own here; the other modes take their shared label.
QString modeTooltip(AssetControlHierarchyMode mode)
{
    return mode == AssetControlHierarchyMode::list ? QStringLiteral("Drill-down list")
                                                   : assetControlHierarchyModeLabel(mode);
}

// A 70-wide key cap: bordered, rounded, semi-bold.
class KeyCap : public QWidget
{
public:
    // The text is painted by hand, so it is also set as the accessible name; a bare widget would
    // otherwise give a screen reader nothing to announce.
    KeyCap(QString text, QWidget *parent)
        : QWidget(parent)
        , m_text(std::move(text))
    {
        setFixedSize(70, 28);
        setAccessibleName(m_text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CV::border(this), 1));
        painter.setBrush(CV::field(this));
        // A one-pixel pen is centred on the path, so the outline is pulled in by half a pixel on
        // each side. On the 70 by 28 cap it runs from 0.5 to 69.5 across and from 0.5 to 27.5
        // down, which keeps the stroke on whole pixels and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QFont font = this->font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(CV::ink(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// Adds a tickable row whose key becomes its object name. Qt flips the tick itself when the row is
// clicked, but the handlers work from the state captured when the menu was built and do not read
// the tick.
QAction *menuRow(QMenu *menu, const QString &text, const QString &key, bool checked, bool enabled)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(key);
    action->setCheckable(true);
    action->setChecked(checked);
    action->setEnabled(enabled);
    return action;
}

// The header is an ordinary action that is disabled, so it reads as a title and cannot be chosen.
void menuHeader(QMenu *menu, const QString &text)
{
    QAction *header = menu->addAction(text);
    header->setEnabled(false);
}

} // namespace

// The page header's controls.

QWidget *AssetControlWorkspace::_buildHierarchyModes(QWidget *parent)
{
    // Makes one button for each mode in a framed row without gaps. The buttons are also recorded
    // in m_modeButtons, through which _syncMenus later sets their visibility, highlight and
    // colour.
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("asset-control-hierarchy-modes"));
    box->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (AssetControlHierarchyMode mode : assetControlHierarchyModes()) {
        auto *button = new CVIconButton(assetControlHierarchyModeIcon(mode), modeTooltip(mode),
                                        QSize(44, 36), 19, box);
        button->setObjectName(QStringLiteral("asset-control-hierarchy-mode-")
                              + assetControlHierarchyModeName(mode));
        button->setOnBacking(CV::brand());
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            m_controller->setHierarchyMode(mode);
            // Picking a mode also opens the hierarchy, since the choice would have no visible
            // effect while it is hidden.
            m_controller->setHierarchyVisible(true);
        });
        row->addWidget(button);
        m_modeButtons.append({mode, button});
    }
    return box;
}

QWidget *AssetControlWorkspace::_buildMoreButton(QWidget *parent)
{
    auto *button
        = new CVIconButton(QStringLiteral("more_horiz"),
                           QStringLiteral("More Asset Control actions"), QSize(36, 36), 20, parent);
    button->setObjectName(QStringLiteral("asset-control-more"));
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        QMenu *menu = moreMenu(button);
        // popup() returns at once, so the menu must outlive this handler. The attribute makes it
        // delete itself on closing; without it each click would leave another menu behind as a
        // child of the button.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The point (0, height) is the lower left corner of the button, so the menu drops down
        // from there.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

CVIconButton *AssetControlWorkspace::_buildStatusMenuButton(bool inHierarchy, QWidget *parent)
{
    // The button starts without a label. _syncMenus gives the filter buttons their tooltip text,
    // because that text depends on the current filters.
    auto *button = new CVIconButton(QStringLiteral("filter_alt"), {}, QSize(32, 32), 20, parent);
    // Beside the status segments, which hold the plain key themselves.
    button->setObjectName(inHierarchy ? QStringLiteral("asset-control-hierarchy-status-filter")
                                      : QStringLiteral("asset-control-status-filter-menu"));
    connect(button, &QAbstractButton::clicked, this, [this, button, inHierarchy] {
        QMenu *menu = statusMenu(inHierarchy, button);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return button;
}

void AssetControlWorkspace::_syncMenus()
{
    const AssetControlWorkspaceController &c = *m_controller;
    // The categories mode is offered only once the bootstrap data has arrived and names the
    // feature, so its button stays hidden until then.
    const bool categories = c.bootstrap() && c.bootstrap()->features.categories;
    for (const auto &[mode, button] : std::as_const(m_modeButtons)) {
        button->setVisible(mode != AssetControlHierarchyMode::categories || categories);
        // A button is lit only while the hierarchy is showing, so none is lit when it is hidden,
        // even though a mode is still in effect.
        const bool on = c.hierarchyVisible() && c.effectiveMode() == mode;
        button->setOn(on);
        button->setColour(on ? QColor(Qt::white) : assetControlLink(this));
    }
    // Runs after the loop because showing or hiding the categories button changes which buttons
    // the header has to hold.
    _fitPageHeader();
    const AssetControlHierarchyVisibility &visibility = c.visibility();
    // Either filter is enough to highlight the buttons. With all statuses and full visibility they
    // stay muted; choosing just the Active status already colours them.
    const bool narrowed = c.status() != AssetControlStatus::all || !visibility.isFull();
    const QColor colour = narrowed
        ? (CV::of(this) == CVTheme::light ? assetControlLink(this) : QColor(Qt::white))
        : CV::muted(this);
    QString statusText = QStringLiteral("All statuses");
    if (c.status() != AssetControlStatus::all)
        for (const auto &[status, label] : kAssetStatuses)
            if (status == c.status())
                statusText = label;
    // Names follow the order of kClientStatuses and not that of the stored codes: codes 3 and 0
    // give "Active, Trial". A code that is not in the table adds no name.
    QStringList names;
    for (const auto &[code, name] : kClientStatuses)
        if (visibility.clientStatuses().contains(code))
            names.append(name);
    const QString tooltip = QStringLiteral("Hierarchy and asset filters. Asset subscription: ")
        + statusText + QStringLiteral(". Client statuses: ")
        + (names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(", ")))
        + QStringLiteral(".");
    // Both buttons get the same colour and text, and either pointer may be null.
    for (CVIconButton *button : {m_hierarchyFilter, m_statusMenuButton}) {
        if (!button)
            continue;
        button->setColour(colour);
        button->setLabel(tooltip);
    }
}

// The menus, built when they open from the state at that moment.

QMenu *AssetControlWorkspace::moreMenu(QWidget *parent)
{
    // Rows are enabled and worded from the state at opening, while their handlers ask the
    // controller again when clicked.
    const AssetControlWorkspaceController &c = *m_controller;
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("asset-control-more-menu"));
    const QColor iconColour = CV::muted(this);
    // Capturing by reference is fine here because this helper is only called before the method
    // returns. The run callback outlives it and is therefore moved into the connection.
    const auto row = [&](const QString &icon, const QString &text, const QString &key, bool enabled,
                         std::function<void()> run) {
        QAction *action = menu->addAction(AssetControlStyle::buttonIcon(icon, iconColour), text);
        action->setObjectName(key);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    const bool wide = c.wide();
    // The tag row appears only while m_tagInMenu is set, and it is disabled during initialising or
    // while a dialog is open.
    if (m_tagInMenu)
        row(QStringLiteral("bluetooth"), QStringLiteral("Add Bluetooth tag"),
            QStringLiteral("asset-control-more-bluetooth-tag"),
            !c.initializing() && !c.dialogOpen(), [this] { addBluetoothTag(); });
    // Refreshing initialises the controller again with the asset selected at the time of the
    // click, so the selection is handed on to the reload.
    row(QStringLiteral("refresh"), QStringLiteral("Refresh"),
        QStringLiteral("asset-control-refresh"), !c.initializing(),
        [this] { m_controller->initialize(m_controller->selectedId()); });
    row(QStringLiteral("open_in_browser"), QStringLiteral("Open web Asset Control"),
        QStringLiteral("asset-control-open-web"), !m_webOpening,
        [this] { openWeb(m_controller->webPath()); });
    // The hierarchy and shortcut rows are added in the wide layout only.
    if (wide) {
        row(QStringLiteral("account_tree"),
            c.hierarchyVisible() ? QStringLiteral("Hide hierarchy")
                                 : QStringLiteral("Show hierarchy"),
            QStringLiteral("asset-control-more-hierarchy"), true,
            [this] { m_controller->setHierarchyVisible(!m_controller->hierarchyVisible()); });
        row(QStringLiteral("keyboard"), QStringLiteral("Keyboard shortcuts"),
            QStringLiteral("asset-control-shortcuts"), true, [this] { showShortcuts(); });
    }
    return menu;
}

QMenu *AssetControlWorkspace::statusMenu(bool inHierarchy, QWidget *parent)
{
    const AssetControlWorkspaceController &c = *m_controller;
    // A choice made after a reload, a new client or while inactive is
    // dropped: it was made against what the menu showed then.
    const quint64 generation = c.sessionGeneration();
    const AssetControlRepository *repository = c.repository();
    const AssetControlStatus status = c.status();
    // Taken by value, as the handlers below build the next visibility from what the menu showed
    // and not from what the controller holds by then.
    const AssetControlHierarchyVisibility visibility = c.visibility();
    const bool capable = c.bootstrap() && c.bootstrap()->features.hierarchyVisibility;
    const QString prefix = inHierarchy ? QStringLiteral("asset-control-hierarchy-filter-")
                                       : QStringLiteral("asset-control-filter-");
    // True only while the workspace is active and both the session generation and the repository
    // are the ones seen at opening. The repository pointer is only compared here, never followed.
    const auto still = [this, generation, repository] {
        return m_controller->active() && m_controller->sessionGeneration() == generation
            && m_controller->repository() == repository;
    };
    // The one way for visibility rows to reach the controller. It checks the session and also the
    // server feature, in addition to the rows being disabled without it.
    const auto changeVisibility = [this, still, capable](AssetControlHierarchyVisibility next) {
        if (still() && capable)
            m_controller->changeHierarchyVisibility(next);
    };

    auto *menu = new QMenu(parent);
    menu->setObjectName(inHierarchy ? QStringLiteral("asset-control-hierarchy-status-menu")
                                    : QStringLiteral("asset-control-status-menu"));
    menuHeader(menu, QStringLiteral("Client status"));
    const QStringList codes = visibility.clientStatuses();
    for (const auto &[code, name] : kClientStatuses) {
        QAction *action = menuRow(menu, name, QStringLiteral("asset-control-client-status-") + code,
                                  codes.contains(code), capable);
        connect(action, &QAction::triggered, this,
                [codes, code = code, visibility, changeVisibility] {
                    // Toggles one code in a copy of the list. Starting from 0 and 3, choosing 3
                    // leaves 0, while choosing 2 gives 0, 3, 2, because removeOne returns false
                    // for a code that is absent. Unticking the last code passes on an empty list.
                    QStringList next = codes;
                    if (!next.removeOne(code))
                        next.append(code);
                    changeVisibility(visibility.copyWith(next));
                });
    }
    menu->addSeparator();
    menuHeader(menu, QStringLiteral("Customers and sites"));
    QAction *customers = menuRow(menu, QStringLiteral("Show deactivated customers"),
                                 QStringLiteral("asset-control-show-deactivated-customers"),
                                 visibility.showDeactivatedCustomers(), capable);
    // The empty optional fills the place of the client statuses, which this row does not set; only
    // the customer flag is inverted.
    connect(customers, &QAction::triggered, this, [visibility, changeVisibility] {
        changeVisibility(visibility.copyWith(std::nullopt, !visibility.showDeactivatedCustomers()));
    });
    QAction *sites = menuRow(menu, QStringLiteral("Show deactivated sites"),
                             QStringLiteral("asset-control-show-deactivated-sites"),
                             visibility.showDeactivatedSites(), capable);
    connect(sites, &QAction::triggered, this, [visibility, changeVisibility] {
        changeVisibility(
            visibility.copyWith(std::nullopt, std::nullopt, !visibility.showDeactivatedSites()));
    });
    // The visibility rows stay in the menu but disabled when the server lacks the feature, and
    // this disabled row says why. The asset status rows further down remain usable.
    if (!capable)
        menu->addAction(QStringLiteral("Update the server to filter hierarchy statuses."))
            ->setEnabled(false);
    if (c.revealDestinationHierarchy() && !c.savedVisibility().isFull())
        menu->addAction(
                QStringLiteral("This destination is shown regardless of saved hierarchy filters."))
            ->setEnabled(false);
    menu->addSeparator();
    menuHeader(menu, QStringLiteral("Asset subscription status"));
    for (const auto &[each, label] : kAssetStatuses) {
        QAction *action
            = menuRow(menu, label, prefix + assetControlStatusWire(each), each == status, true);
        // A structured binding cannot be captured by name before C++20, so the status is copied
        // into a plain local for the handler.
        const AssetControlStatus chosen = each;
        connect(action, &QAction::triggered, this, [this, still, chosen] {
            if (still())
                m_controller->changeStatus(chosen);
        });
    }
    return menu;
}

void AssetControlWorkspace::showShortcuts()
{
    // The dialog calls this builder with the parent to use, so it captures nothing from the
    // workspace.
    const CVBuilder content = [](QWidget *parent) -> QWidget * {
        auto *body = new QWidget(parent);
        body->setObjectName(QStringLiteral("asset-control-shortcuts-sheet"));
        body->setMaximumWidth(360);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(CV::heading(body).label(QStringLiteral("Keyboard shortcuts"), body));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(8);
        // Each table entry becomes one grid row, with the key cap in column 0 and its meaning in
        // column 1.
        for (int index = 0; index < kShortcutRows.size(); ++index) {
            grid->addWidget(new KeyCap(kShortcutRows.at(index).first, body), index, 0);
            grid->addWidget(CV::body(body).label(kShortcutRows.at(index).second, body), index, 1);
        }
        column->addLayout(grid);
        auto *done = new QPushButton(QStringLiteral("Done"), body);
        done->setObjectName(QStringLiteral("asset-control-shortcuts-done"));
        // The navigator is looked up from the body at the time of the click, and without one the
        // click does nothing. With the body as context, the connection ends when the body is
        // destroyed.
        QObject::connect(done, &QPushButton::clicked, body, [body] {
            if (Navigator *navigator = Navigator::of(body))
                navigator->pop();
        });
        column->addWidget(done, 0, Qt::AlignRight);
        return body;
    };
    showCVDialog(this, content);
}
