/*
 * Builds and updates the narrow asset list that stands beside the full asset page, and holds the
 * search and width helpers that go with it. The search field here and the one above the main list
 * mirror one text held by the controller: typing goes through _searchEdited to the controller, and
 * _syncPageList writes the controller's text back. The list's width also lives in the controller
 * and is fitted to the window whenever it is applied. Card contents come from _cardInputs, which
 * the main card list uses too.
 */
#include "app/asset_control/workspace/asset_control_workspace.h"

#include "app/asset_control/asset_page/asset_control_asset_page.h"
#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_bulk_dialog.h"
#include "app/asset_control/views/asset_control_editor.h"
#include "app/asset_control/views/asset_control_fleet_table.h"
#include "app/asset_control/views/asset_control_records_dialog.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_motion.h"
#include "app/asset_control/workspace/asset_control_resize_handle.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/asset_control/workspace/asset_control_workspace_views.h"
#include "app/desktop/app_lifecycle.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <chrono>

using namespace std::chrono_literals;
using namespace AssetControlWorkspaceViews;

// The asset list beside the full page.

QWidget *AssetControlWorkspace::_buildPageHost()
{
    auto *host = new QWidget(m_pages);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_pageList = new QWidget(host);
    m_pageList->setObjectName(QStringLiteral("asset-control-page-list"));
    auto *column = new QVBoxLayout(m_pageList);
    column->setContentsMargins(0, 0, 0, 0);
    m_pageSearch = new QLineEdit(m_pageList);
    m_pageSearch->setObjectName(QStringLiteral("asset-control-page-search"));
    m_pageSearch->setAccessibleName(QStringLiteral("Asset Control search"));
    m_pageSearch->setPlaceholderText(QStringLiteral("Search assets"));
    m_pageSearch->setMaxLength(120);
    m_pageSearch->setClearButtonEnabled(true);
    // textEdited fires for user edits only. Text set by _syncPageList therefore does not come back
    // as a new search, which textChanged would cause.
    connect(m_pageSearch, &QLineEdit::textEdited, this, [this] { _searchEdited(m_pageSearch); });
    column->addWidget(m_pageSearch);
    m_pageCards = new AssetControlCardList(m_pageList);
    m_pageCards->setObjectName(QStringLiteral("asset-control-page-cards"));
    column->addWidget(m_pageCards, 1);
    row->addWidget(m_pageList);
    m_pageHandle = new AssetControlResizeHandle(
        16, QStringLiteral("Drag to resize the asset list. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 // The stored width is fitted to the current window before the step is added, so
                 // dragging starts from the width on screen even if the stored one is larger.
                 // Steps pass false; the end of the drag and a reset pass true.
                 const double bound = _pageBodyWidth();
                 const double from = assetPageListWidth(m_controller->pageListWidth(), bound);
                 m_controller->setPageListWidth(assetPageListWidth(from + dx, bound), false);
             },
         .finished
         = [this] { m_controller->setPageListWidth(m_controller->pageListWidth(), true); },
         .reset =
             [this] {
                 m_controller->setPageListWidth(
                     AssetControlWorkspaceController::kDefaultPageListWidth, true);
             }},
        host);
    m_pageHandle->setObjectName(QStringLiteral("asset-control-page-list-resizer"));
    row->addWidget(m_pageHandle);
    return host;
}

// A workspace 1200 wide gives 1168. This has to agree with the side margins that _syncPageList
// sets on the page host in the wide layout.
double AssetControlWorkspace::_pageBodyWidth() const
{
    // The body inside its 16-pixel margins.
    return width() - 32;
}

void AssetControlWorkspace::_syncPageList()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool wide = c.wide();
    m_assetPageHost->layout()->setContentsMargins(wide ? 16 : 0, 0, wide ? 16 : 0, wide ? 16 : 0);
    m_pageList->setVisible(wide);
    m_pageHandle->setVisible(wide);
    // The list and its handle are hidden in the narrow layout, so their contents are not brought
    // up to date there.
    if (!wide)
        return;
    m_pageList->setFixedWidth(int(assetPageListWidth(c.pageListWidth(), _pageBodyWidth())));
    // Setting the text moves the cursor to the end and drops the undo history, so it is done only
    // when the text differs. Otherwise every sync while typing would disturb the user.
    if (m_pageSearch->text() != c.searchText())
        m_pageSearch->setText(c.searchText());
    // The same field as the list's.
    restyle(m_pageSearch, m_search->styleSheet());
    if (c.page())
        m_pageCards->setInputs(_cardInputs());
}

AssetControlCardListInputs AssetControlWorkspace::_cardInputs()
{
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlCardListInputs inputs;
    // Without a loaded page the list of assets stays empty, while the callbacks and the other
    // settings are still filled in.
    if (c.page())
        inputs.assets = c.page()->items;
    inputs.selectedId = c.selectedId();
    inputs.checked = c.checked();
    inputs.compact = c.compactCards();
    inputs.now = AssetControlWorkspaceController::clock();
    if (c.client())
        inputs.origin = c.client()->platform().origin();
    inputs.onSelect = [this](const AssetControlAsset &asset) {
        // Keyboard focus moves to the workspace itself before the card's asset is selected.
        setFocus();
        m_controller->select(asset.id);
    };
    inputs.onTick = [this](const QString &id, bool on) { m_controller->setChecked(id, on); };
    inputs.entrance = c.listGeneration();
    return inputs;
}

void AssetControlWorkspace::_searchEdited(QLineEdit *field)
{
    // Control characters never reach the platform: a paste drops them.
    const QString text = field->text();
    if (isControl(text)) {
        QString cleaned;
        for (QChar each : text)
            if (each.category() != QChar::Other_Control)
                cleaned.append(each);
        // setText puts the cursor at the end, so its position is kept and limited to the shorter
        // text. With a tab in "ab⇥c" and the cursor at 4, the text becomes "abc" and the cursor
        // goes to 3. setText does not emit textEdited, so this method is not entered again.
        const int cursor = field->cursorPosition();
        field->setText(cleaned);
        field->setCursorPosition(std::min(cursor, int(cleaned.size())));
    }
    // The field is read again because the text may just have been replaced.
    m_controller->searchChanged(field->text());
}

// Clearing from code does not emit textEdited, so the controller has to be told separately.
void AssetControlWorkspace::_clearSearch()
{
    m_search->clear();
    m_pageSearch->clear();
    m_controller->searchChanged({});
}

double AssetControlWorkspace::_hierarchyMaxWidth() const
{
    // Leaves 568 pixels for the rest, within 220 to 520: a width of 1000 gives 432, 1200 gives 520
    // and 700 gives 220. The result never falls below 220, which the clamp in _syncLayout depends
    // on.
    return std::max(220.0, std::min(520.0, double(width()) - 568));
}
