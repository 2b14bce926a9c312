/*
 * Shows the hierarchy as a tree, a drill-down list, columns or categories, and reports what the
 * user picks. The model decides which rows exist; this code converts them to HierarchyPaneRow
 * descriptions, puts them in HierarchyRowsModel lists, and a delegate paints them. A change of
 * inputs, search or opened rows goes through rebuild(), which refreshes only the page of the mode
 * in force. Clicks and keys reach rowActivated, which either toggles a tree row or emits
 * scopeChosen or categoryChosen; the pane does not move to a picked scope itself but waits for
 * setInputs.
 */
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "platform/accessibility/desktop_accessibility.h"
#include "toolkit/engine/ui_engine.h"

#include <QAbstractListModel>
#include <QAction>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// Width of the chevron column in tree rows. The delegate paints with it and HierarchyListView
// tests clicks with it, so both follow a change here.
constexpr int kSlotWidth = 28;
constexpr int kRowHeight = 48;
// A grown row takes kGrowMs to appear and starts kGrowStaggerMs after the one before. The whole
// run lasts 220 + 30 * 8 = 460 ms.
constexpr int kGrowMs = 220;
constexpr int kGrowStaggerMs = 30;
constexpr int kKeyRole = Qt::UserRole + 1;

QString scopeIcon(const QString &type)
{
    if (type == u"client")
        return u"business"_s;
    if (type == u"customer")
        return u"folder"_s;
    if (type == u"site")
        return u"location_on"_s;
    return u"layers"_s;
}

// The desktop asks for no motion: animations jump to their end.
bool reducedMotion()
{
    // Without an engine or the accessibility plugin, motion counts as allowed.
    const UiEngine *engine = UiEngine::instance();
    const auto *accessibility = engine ? engine->plugin<DesktopAccessibility>() : nullptr;
    return accessibility && accessibility->reducedMotion();
}

} // namespace

// One painted row of a tree, a list, a column or the categories.
struct HierarchyPaneRow
{
    enum class Form {
        tree,
        list,
        category,
    };
    Form form = Form::tree;
    QString key;
    QString icon;
    QString label;
    // A second, smaller line under the label; when empty, the label is centred in the row.
    QString detail;
    QString trailing;
    int depth = 0;
    // The tree's chevron that opens a row in place; opens below is the list's mark for going a
    // level down. scopeRow sets at most one of them.
    bool expandable = false;
    bool open = false;
    // Held open by the search: the chevron is faded and rowActivated ignores presses on it.
    bool locked = false;
    bool opens = false;
    bool current = false;
    bool onPath = false;
    int growIndex = -1;
    // What a click reports: the scope for tree and list rows, the category for category rows.
    AssetControlScope scope;
    QString category;
};

class HierarchyRowsModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<HierarchyPaneRow> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<HierarchyPaneRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list: rows themselves have no children, which Qt asks about by passing a valid
        // parent.
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const HierarchyPaneRow &row = m_rows[index.row()];
        switch (role) {
        // The label may be cut short when painted, so the tooltip and the accessible text carry it
        // in full.
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return row.label;
        case kKeyRole:
            return row.key;
        default:
            return {};
        }
    }

private:
    QList<HierarchyPaneRow> m_rows;
};

namespace {

// Paints the rows straight from their descriptions, so that a tree of ten
// thousand scopes costs no widget per row.
class HierarchyRowDelegate : public QStyledItemDelegate
{
public:
    HierarchyRowDelegate(HierarchyRowsModel *rows, QWidget *view)
        : QStyledItemDelegate(view)
        , m_rows(rows)
        , m_view(view)
    { }

    // 0 .. 1 of the grow-in of the rows the user opened last.
    qreal growth = 1;
    // The chevron turning, and how far (0 closed .. 1 open).
    QString turningKey;
    qreal turn = 1;

    // One height for every row, so that the view lays ten thousand rows out
    // without asking each.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The fixed-height lists of the pane multiply their row count by kRowHeight, so a
        // different height here would cut them off or leave a gap.
        return {100, kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Only works with a view whose model is m_rows itself, since the index row is used
        // directly as a position in its list.
        const HierarchyPaneRow &row = m_rows->rows()[index.row()];
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QRectF rect = option.rect;
        // A row keeps its growIndex after the animation, so the growth test is what returns it to
        // normal painting.
        if (row.growIndex >= 0 && growth < 1) {
            // Converts the shared progress to the row's own. At growth 0.5, 230 ms have passed;
            // the row with index 2 starts at 60 ms, so its progress is (230 - 60) / 220, about
            // 0.77. The clamp keeps rows that have not started at 0 and finished ones at 1. Index
            // 8 reaches 1 just as the run ends.
            const qreal local = std::clamp(
                (growth * (kGrowMs + kGrowStaggerMs * 8) - kGrowStaggerMs * row.growIndex)
                    / kGrowMs,
                0.0, 1.0);
            const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(local);
            painter->setOpacity(eased);
            rect.translate(-12 * (1 - eased), 0);
        }
        paintRow(*painter, rect.adjusted(4, 1, -4, -1), row);
        painter->restore();
    }

private:
    void paintRow(QPainter &painter, const QRectF &rect, const HierarchyPaneRow &row) const
    {
        const QColor link = AssetControlStyle::link(m_view);
        // The current row is a solid block with white text in list form, and a light tint with
        // link-coloured text in a tree or category list. A row on the path gets the tint too, but
        // its icon stays muted.
        const bool filled = row.current && row.form == HierarchyPaneRow::Form::list;
        QColor ink = CV::ink(m_view);
        QColor muted = CV::muted(m_view);
        QColor labelColour = ink;
        QColor iconColour = muted;
        if (filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::brand());
            painter.drawRoundedRect(rect, 8, 8);
            labelColour = iconColour = Qt::white;
            muted = CV::withAlpha(Qt::white, 0.7);
        } else if (row.current || row.onPath) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CV::withAlpha(CV::brand(), 0.12));
            painter.drawRoundedRect(rect, 8, 8);
            labelColour = link;
            if (row.current)
                iconColour = link;
        }

        qreal x = rect.left() + 6;
        if (row.form == HierarchyPaneRow::Form::tree) {
            // HierarchyListView repeats this offset to find the slot, so the two must change
            // together. At depth 2 the slot starts 34 pixels into the inset rectangle, 38 from the
            // item's edge.
            x = rect.left() + row.depth * 16 + 2;
            if (row.expandable)
                paintChevron(painter, QRectF(x, rect.top(), kSlotWidth, rect.height()), row, muted);
            // The slot is reserved without a chevron as well, which keeps labels of one depth
            // aligned.
            x += kSlotWidth;
        }
        paintCVIcon(painter, QRectF(x, rect.center().y() - 10, 20, 20), row.icon, iconColour, 18);
        x += 28;

        // The right edge moves inward past each item painted there, and the label gets what is
        // left.
        qreal right = rect.right() - 6;
        QFont font = m_view->font();
        if (row.form == HierarchyPaneRow::Form::list && row.opens) {
            paintCVIcon(painter, QRectF(right - 18, rect.center().y() - 9, 18, 18),
                        u"chevron_right"_s, muted, 18);
            right -= 22;
        }
        if (!row.trailing.isEmpty()) {
            // The size has to be set on the painter before measuring, because the width comes from
            // the painter's current font.
            font.setPixelSize(12);
            painter.setFont(font);
            painter.setPen(muted);
            const qreal width = painter.fontMetrics().horizontalAdvance(row.trailing) + 2;
            painter.drawText(QRectF(right - width, rect.top(), width, rect.height()),
                             Qt::AlignRight | Qt::AlignVCenter, row.trailing);
            right -= width + 8;
        }

        const bool strong = row.current || row.onPath;
        font.setPixelSize(14);
        font.setWeight(strong ? QFont::DemiBold : QFont::Normal);
        painter.setFont(font);
        painter.setPen(labelColour);
        // In a very narrow row the trailing items can pass the label's start; the width is then 0,
        // not negative.
        const qreal width = std::max(0.0, right - x);
        const QString label
            = painter.fontMetrics().elidedText(row.label, Qt::ElideRight, int(width));
        if (row.detail.isEmpty()) {
            painter.drawText(QRectF(x, rect.top(), width, rect.height()), Qt::AlignVCenter, label);
            return;
        }
        // Two lines in the 46 pixels that the row keeps after its margins: the label from 5 to 25,
        // the detail from 24 to 40.
        painter.drawText(QRectF(x, rect.top() + 5, width, 20), Qt::AlignVCenter, label);
        font.setPixelSize(11);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(muted);
        painter.drawText(QRectF(x, rect.top() + 24, width, 16), Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(row.detail, Qt::ElideRight, int(width)));
    }

    void paintChevron(QPainter &painter, const QRectF &slot, const HierarchyPaneRow &row,
                      QColor colour) const
    {
        qreal turned = row.open ? 1 : 0;
        if (row.key == turningKey)
            turned = row.open ? turn : 1 - turn;
        if (row.locked)
            colour = CV::withAlpha(colour, 0.4);
        // Rotates a right-pointing chevron about the slot's centre, so fully open is 90 degrees
        // and points down. The save and restore keep the rotation from reaching the rest of the
        // row.
        painter.save();
        painter.translate(slot.center());
        painter.rotate(90 * turned);
        paintCVIcon(painter, QRectF(-10, -10, 20, 20), u"chevron_right"_s, colour, 20);
        painter.restore();
    }

    HierarchyRowsModel *m_rows;
    QWidget *m_view;
};

// Knows where a press landed: on the chevron slot of a tree row, or on the
// row itself.
class HierarchyListView : public QListView
{
public:
    std::function<void(int row, bool onSlot)> onActivate;

    using QListView::QListView;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QListView::mouseReleaseEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid() || event->button() != Qt::LeftButton || !onActivate)
            return;
        auto *rows = static_cast<HierarchyRowsModel *>(model());
        const HierarchyPaneRow &row = rows->rows()[index.row()];
        const qreal slotLeft = visualRect(index).left() + 4 + row.depth * 16 + 2;
        const qreal x = event->position().x();
        // Only a tree row with children can report the slot; elsewhere a click in that area counts
        // as a click on the row.
        onActivate(index.row(),
                   row.form == HierarchyPaneRow::Form::tree && row.expandable && x >= slotLeft
                       && x < slotLeft + kSlotWidth);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
             || event->key() == Qt::Key_Space)
            && currentIndex().isValid() && onActivate) {
            // The keyboard picks the row and never reports the slot, so it does not open or close
            // tree rows.
            onActivate(currentIndex().row(), false);
            return;
        }
        QListView::keyPressEvent(event);
    }
};

HierarchyPaneRow scopeRow(const AssetControlHierarchyRow &row, HierarchyPaneRow::Form form)
{
    HierarchyPaneRow out;
    out.form = form;
    out.key = u"asset-control-scope-"_s + row.scope.key();
    out.icon = scopeIcon(row.scope.type);
    out.label = row.scope.label();
    out.detail = row.totals;
    out.depth = row.depth;
    out.expandable = form == HierarchyPaneRow::Form::tree && row.opens;
    out.open = row.open;
    out.locked = row.searchOpened;
    out.opens = form == HierarchyPaneRow::Form::list && row.opens;
    out.current = row.current;
    out.onPath = row.onPath;
    out.growIndex = row.growIndex;
    out.scope = row.scope;
    return out;
}

HierarchyPaneRow categoryRow(const AssetControlHierarchyCategoryRow &row)
{
    HierarchyPaneRow out;
    out.form = HierarchyPaneRow::Form::category;
    out.key = u"asset-control-category-"_s + row.key;
    out.icon = u"category"_s;
    out.label = row.label;
    // An unknown count leaves the space blank, so that it is not mistaken for 0.
    out.trailing = row.count ? QString::number(*row.count) : QString();
    out.current = row.current;
    out.category = row.key;
    return out;
}

QLabel *notice(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Notices include what the user typed, and plain text keeps markup in it from being
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(12, 8, 12, 8);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

void clearLayout(QLayout *layout)
{
    // Removing an item from a layout does not delete its widget, so both are deleted here. For a
    // spacer widget() is null, and that delete does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

AssetControlHierarchyPane::AssetControlHierarchyPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"asset-control-hierarchy-pane"_s);
    AssetControlStyle::follow(this, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(14, 8, 6, 8);
    auto *title = new QLabel(u"HIERARCHY"_s, m_header);
    QFont titleFont = title->font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(titleFont);
    title->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(title, 1);
    auto *collapse = new CVIconButton(u"keyboard_double_arrow_left"_s, u"Collapse hierarchy"_s,
                                      QSize(32, 32), 20, m_header);
    collapse->setObjectName(u"asset-control-hide-hierarchy"_s);
    collapse->setColour(CV::muted(this));
    connect(collapse, &QAbstractButton::clicked, this, &AssetControlHierarchyPane::hideRequested);
    header->addWidget(collapse);
    layout->addWidget(m_header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"asset-control-hierarchy-search"_s);
    // The same limit as the model's kSearchLimit, so the field never shows text that the search
    // leaves out.
    m_search->setMaxLength(80);
    m_search->addAction(AssetControlStyle::buttonIcon(u"search"_s, CV::muted(this)),
                        QLineEdit::LeadingPosition);
    auto *clear = m_search->addAction(AssetControlStyle::buttonIcon(u"close"_s, CV::muted(this)),
                                      QLineEdit::TrailingPosition);
    clear->setToolTip(u"Clear hierarchy search"_s);
    clear->setObjectName(u"asset-control-hierarchy-search-clear"_s);
    // The field starts empty, and no textChanged arrives to hide the action until something is
    // typed.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    // The model needs the text before the rebuild, which filters by it.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString &text) {
        clear->setVisible(!text.isEmpty());
        m_model.setSearch(text);
        rebuild();
    });
    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(10, 8, 10, 6);
    searchLayout->addWidget(m_search);
    layout->addWidget(searchRow);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    // Tree: the all row fixed above the scrolling rows, the categories
    // section below them.
    m_treePage = new QWidget(m_stack);
    auto *tree = new QVBoxLayout(m_treePage);
    tree->setContentsMargins(0, 0, 0, 0);
    tree->setSpacing(0);
    m_treeAllSlot = new QVBoxLayout;
    tree->addLayout(m_treeAllSlot);
    m_treeRows = new HierarchyRowsModel(this);
    m_tree = rowsView(u"asset-control-hierarchy"_s, m_treeRows, true);
    tree->addWidget(m_tree, 1);
    m_treeEmpty = notice(m_treePage);
    tree->addWidget(m_treeEmpty);
    tree->addStretch(0);

    m_categoriesSection = new QWidget(m_treePage);
    auto *section = new QVBoxLayout(m_categoriesSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    auto *sectionDivider = new QFrame(m_categoriesSection);
    sectionDivider->setFrameShape(QFrame::HLine);
    sectionDivider->setForegroundRole(QPalette::Mid);
    section->addWidget(sectionDivider);
    auto *toggle = new QPushButton(m_categoriesSection);
    toggle->setObjectName(u"asset-control-categories-toggle"_s);
    toggle->setFlat(true);
    toggle->setCursor(Qt::PointingHandCursor);
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(10, 6, 10, 6);
    m_categoriesArrow = new QLabel(toggle);
    m_categoriesArrow->setFont(cvIconFont(20));
    toggleRow->addWidget(m_categoriesArrow);
    auto *sectionTitle = new QLabel(u"MATCHING CATEGORIES"_s, toggle);
    sectionTitle->setFont(titleFont);
    toggleRow->addWidget(sectionTitle, 1);
    m_categoriesFilterIcon = new QLabel(u"filter_alt"_s, toggle);
    m_categoriesFilterIcon->setFont(cvIconFont(16));
    m_categoriesFilterIcon->setAccessibleName(u"Category filter applied"_s);
    toggleRow->addWidget(m_categoriesFilterIcon);
    // The button has no text of its own, only labels in an inner layout, so its height is set
    // here.
    toggle->setMinimumHeight(36);
    connect(toggle, &QPushButton::clicked, this, [this] {
        m_model.toggleCategories();
        rebuild();
    });
    section->addWidget(toggle);
    m_sectionRows = new HierarchyRowsModel(this);
    m_sectionList = rowsView(u"asset-control-hierarchy-section-categories"_s, m_sectionRows, false);
    section->addWidget(m_sectionList);
    tree->addWidget(m_categoriesSection);
    m_stack->addWidget(m_treePage);

    // List: crumbs, the all row, one level of rows.
    m_listPage = new QWidget(m_stack);
    m_listPage->setObjectName(u"asset-control-hierarchy-list"_s);
    auto *list = new QVBoxLayout(m_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    m_crumbs = new QWidget(m_listPage);
    // Installs itself on m_crumbs; rebuildList fetches it back through layout() and relies on it
    // being a QHBoxLayout.
    new QHBoxLayout(m_crumbs);
    m_crumbs->layout()->setContentsMargins(10, 2, 10, 4);
    m_crumbs->layout()->setSpacing(2);
    list->addWidget(m_crumbs);
    m_listAllSlot = new QVBoxLayout;
    list->addLayout(m_listAllSlot);
    m_drillRows = new HierarchyRowsModel(this);
    m_drill = rowsView(u"asset-control-hierarchy-drill"_s, m_drillRows, true);
    list->addWidget(m_drill, 1);
    m_drillEmpty = notice(m_listPage);
    list->addWidget(m_drillEmpty);
    m_stack->addWidget(m_listPage);

    m_columns = new QScrollArea(m_stack);
    m_columns->setObjectName(u"asset-control-hierarchy-columns"_s);
    m_columns->setWidgetResizable(true);
    m_columns->setFrameShape(QFrame::NoFrame);
    m_columns->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each column has a list that scrolls by itself, so only the strip's width needs a bar.
    m_columns->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_columns);

    m_categoriesPage = new QWidget(m_stack);
    m_categoriesPage->setObjectName(u"asset-control-hierarchy-categories"_s);
    auto *categories = new QVBoxLayout(m_categoriesPage);
    categories->setContentsMargins(0, 0, 0, 0);
    m_categoryRows = new HierarchyRowsModel(this);
    categories->addWidget(
        rowsView(u"asset-control-hierarchy-category-rows"_s, m_categoryRows, true), 1);
    m_categoriesState = notice(m_categoriesPage);
    categories->addWidget(m_categoriesState);
    m_stack->addWidget(m_categoriesPage);

    // Fills the tree page from the default inputs, so that the pane has something to show until
    // setInputs is called.
    rebuild();
}

AssetControlHierarchyPane::~AssetControlHierarchyPane() = default;

QListView *AssetControlHierarchyPane::rowsView(const QString &name, HierarchyRowsModel *rows,
                                               bool scrolls)
{
    auto *view = new HierarchyListView(this);
    view->setObjectName(name);
    view->setModel(rows);
    view->setItemDelegate(new HierarchyRowDelegate(rows, view));
    view->setFrameShape(QFrame::NoFrame);
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    // The highlight comes from the current and onPath flags of the rows, so the view's own
    // selection would be a second, conflicting one.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    // A view that does not scroll shows only what fits, so its caller must give it a fixed height
    // for all its rows.
    if (!scrolls) {
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Holds the rows pointer, so the model has to live as long as the view.
    view->onActivate = [this, rows](int row, bool onSlot) { rowActivated(rows, row, onSlot); };
    return view;
}

void AssetControlHierarchyPane::rowActivated(HierarchyRowsModel *rows, int row, bool onSlot)
{
    if (row < 0 || row >= rows->rows().size())
        return;
    // A copy, because the rebuild below replaces the list it comes from, and a receiver of the
    // signals may call setInputs and do the same.
    const HierarchyPaneRow picked = rows->rows()[row];
    if (picked.form == HierarchyPaneRow::Form::category) {
        Q_EMIT categoryChosen(picked.category);
        return;
    }
    if (!onSlot) {
        Q_EMIT scopeChosen(picked.scope);
        return;
    }
    if (picked.locked)
        return;
    m_model.toggle(picked.scope.key());
    // Only a tree row with children can report the slot, and the all row never has them, so the
    // pressed view is m_tree.
    auto *delegate = static_cast<HierarchyRowDelegate *>(m_tree->itemDelegate());
    delegate->turningKey = picked.scope.key();
    rebuild();
    auto *turn = new QVariantAnimation(this);
    turn->setDuration(reducedMotion() ? 0 : 180);
    turn->setEasingCurve(QEasingCurve::OutCubic);
    turn->setStartValue(0.0);
    turn->setEndValue(1.0);
    connect(turn, &QVariantAnimation::valueChanged, m_tree, [this, delegate](const QVariant &v) {
        delegate->turn = v.toReal();
        m_tree->viewport()->update();
    });
    delegate->turn = reducedMotion() ? 1 : 0;
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

void AssetControlHierarchyPane::setInputs(AssetControlHierarchyInputs inputs)
{
    m_model.setInputs(std::move(inputs));
    rebuild();
}

void AssetControlHierarchyPane::setStatusFilter(QWidget *menu)
{
    // The pane owns the menu and deletes the old one first, so the argument must not be the menu
    // already set. A null argument just removes it.
    delete m_statusFilter;
    m_statusFilter = menu;
    // Position 1 is between the title, which takes the spare width, and the collapse button.
    if (menu)
        static_cast<QHBoxLayout *>(m_header->layout())->insertWidget(1, menu);
}

void AssetControlHierarchyPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void AssetControlHierarchyPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The column width is computed from the pane's width; the other pages are resized by their
    // layouts alone.
    if (m_model.effectiveMode() == AssetControlHierarchyMode::columns)
        rebuildColumns();
}

void AssetControlHierarchyPane::rebuild()
{
    // Follows the effective mode, so a request for categories the server does not support shows
    // the tree. The page is filled before it is made current; the others keep their old rows until
    // their mode is chosen again.
    switch (m_model.effectiveMode()) {
    case AssetControlHierarchyMode::tree:
        m_search->setPlaceholderText(u"Search hierarchy…"_s);
        rebuildTree();
        m_stack->setCurrentWidget(m_treePage);
        break;
    case AssetControlHierarchyMode::list:
        m_search->setPlaceholderText(u"Search this list…"_s);
        rebuildList();
        m_stack->setCurrentWidget(m_listPage);
        break;
    case AssetControlHierarchyMode::columns:
        m_search->setPlaceholderText(u"Search hierarchy…"_s);
        rebuildColumns();
        m_stack->setCurrentWidget(m_columns);
        break;
    case AssetControlHierarchyMode::categories:
        m_search->setPlaceholderText(u"Search categories…"_s);
        rebuildCategories();
        m_stack->setCurrentWidget(m_categoriesPage);
        break;
    }
}

// The all row is a view of its own with a single row, which keeps it in place while the rows below
// scroll.
QWidget *AssetControlHierarchyPane::allRow(const std::optional<QString> &detail, bool listForm)
{
    AssetControlHierarchyRow row;
    row.scope = AssetControlScope::all();
    row.current = m_model.inputs().scope.key() == u"all";
    row.totals = detail.value_or(QString());
    auto *rows = new HierarchyRowsModel(this);
    rows->setRows(
        {scopeRow(row, listForm ? HierarchyPaneRow::Form::list : HierarchyPaneRow::Form::tree)});
    QListView *view = rowsView(u"asset-control-hierarchy-all"_s, rows, false);
    // The view had to be created from the model and now takes it over, so clearing the layout or
    // replacing the columns deletes both.
    rows->setParent(view);
    view->setFixedHeight(kRowHeight + 2);
    return view;
}

void AssetControlHierarchyPane::rebuildTree()
{
    clearLayout(m_treeAllSlot);
    m_treeAllSlot->addWidget(allRow(m_model.allCountLabel(), false));

    const QList<AssetControlHierarchyRow> rows = m_model.treeRows();
    QList<HierarchyPaneRow> painted;
    painted.reserve(rows.size());
    for (const AssetControlHierarchyRow &row : rows)
        painted.append(scopeRow(row, HierarchyPaneRow::Form::tree));
    m_treeRows->setRows(std::move(painted));
    const QString query = m_model.trimmedSearch();
    m_treeEmpty->setVisible(rows.isEmpty() && !query.isEmpty());
    m_treeEmpty->setText(u"No clients, customers or sites match “"_s + query + u"”."_s);
    m_tree->setVisible(!rows.isEmpty());
    animateGrowth();

    const bool categories = m_model.categoriesSupported();
    m_categoriesSection->setVisible(categories);
    if (!categories)
        return;
    const bool open = m_model.categoriesOpen();
    m_categoriesArrow->setText(open ? u"expand_more"_s : u"chevron_right"_s);
    // Shown also while the section is closed, when the chosen category row cannot be seen.
    m_categoriesFilterIcon->setVisible(m_model.inputs().category != u"all");
    QList<HierarchyPaneRow> categoryRows;
    for (const AssetControlHierarchyCategoryRow &row : m_model.categoryRows(false))
        categoryRows.append(categoryRow(row));
    m_sectionList->setVisible(open);
    // Has to come before the move below, which empties categoryRows. Five rows give 5 * 48 + 2 =
    // 242 pixels.
    m_sectionList->setFixedHeight(int(categoryRows.size()) * kRowHeight + 2);
    m_sectionRows->setRows(std::move(categoryRows));
}

void AssetControlHierarchyPane::animateGrowth()
{
    auto *delegate = static_cast<HierarchyRowDelegate *>(m_tree->itemDelegate());
    // Rebuilds also come from typing and new inputs; only a newly opened row raises the generation
    // and starts the growth.
    if (m_model.growGeneration() == m_grownGeneration)
        return;
    m_grownGeneration = m_model.growGeneration();
    if (reducedMotion()) {
        delegate->growth = 1;
        return;
    }
    auto *grow = new QVariantAnimation(this);
    grow->setDuration(kGrowMs + kGrowStaggerMs * 8);
    // Runs linearly, because the delegate applies the easing separately to each staggered row.
    grow->setStartValue(0.0);
    grow->setEndValue(1.0);
    connect(grow, &QVariantAnimation::valueChanged, m_tree, [this, delegate](const QVariant &v) {
        delegate->growth = v.toReal();
        m_tree->viewport()->update();
    });
    // Set before anything is painted again, or the new rows would flash at full strength for a
    // frame.
    delegate->growth = 0;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void AssetControlHierarchyPane::rebuildList()
{
    QLayout *crumbs = m_crumbs->layout();
    clearLayout(crumbs);
    QList<AssetControlScope> trail {AssetControlScope::all()};
    trail.append(m_model.path());
    for (int at = 0; at < trail.size(); ++at) {
        if (at > 0) {
            auto *chevron = new QLabel(u"chevron_right"_s, m_crumbs);
            chevron->setFont(cvIconFont(16));
            chevron->setForegroundRole(QPalette::PlaceholderText);
            crumbs->addWidget(chevron);
        }
        // Copied into the click handler, which outlives trail.
        const AssetControlScope scope = trail[at];
        auto *crumb = new QPushButton(at == 0 ? u"All"_s : scope.label(), m_crumbs);
        crumb->setObjectName(u"asset-control-drill-crumb-"_s + scope.key());
        crumb->setFlat(true);
        crumb->setCursor(Qt::PointingHandCursor);
        connect(crumb, &QPushButton::clicked, this, [this, scope] { Q_EMIT scopeChosen(scope); });
        crumbs->addWidget(crumb);
    }
    // Keeps the crumbs to the left. It is a layout item too, so the next clearLayout removes it
    // and it does not pile up.
    static_cast<QHBoxLayout *>(crumbs)->addStretch(1);

    clearLayout(m_listAllSlot);
    m_listAllSlot->addWidget(allRow(std::nullopt, true));

    const QList<AssetControlHierarchyRow> rows = m_model.drillRows();
    QList<HierarchyPaneRow> painted;
    for (const AssetControlHierarchyRow &row : rows)
        painted.append(scopeRow(row, HierarchyPaneRow::Form::list));
    m_drillRows->setRows(std::move(painted));
    const QString query = m_model.trimmedSearch();
    m_drillEmpty->setVisible(rows.isEmpty());
    // A leaf shows its siblings, so without a query the list is empty only if there are no visible
    // scopes to list, and the level is then the all scope.
    m_drillEmpty->setText(query.isEmpty()
                              ? u"Nothing below "_s + m_model.drillLevel().label() + u"."_s
                              : u"Nothing here matches “"_s + query + u"”."_s);
}

void AssetControlHierarchyPane::rebuildColumns()
{
    const QList<AssetControlHierarchyColumn> columns = m_model.columns();
    // Half the pane less 28, within limits: a pane of 320 gives 146, one of 600 gives 286 and is
    // held to 240, and one of 200 gives 86 and is raised to 120.
    const int width = std::clamp((this->width() - 28) / 2, 120, 240);
    auto *strip = new QWidget;
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(8);
    for (int at = 0; at < columns.size(); ++at) {
        auto *box = new QFrame(strip);
        box->setFrameShape(QFrame::StyledPanel);
        box->setFixedWidth(width);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(0);
        auto *heading = new QLabel(columns[at].heading, box);
        heading->setContentsMargins(10, 0, 10, 6);
        QFont font = heading->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(heading);
        auto *divider = new QFrame(box);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        if (at == 0)
            column->addWidget(allRow(std::nullopt, true));
        auto *rows = new HierarchyRowsModel(box);
        QList<HierarchyPaneRow> painted;
        for (const AssetControlHierarchyRow &row : columns[at].rows)
            painted.append(scopeRow(row, HierarchyPaneRow::Form::list));
        rows->setRows(std::move(painted));
        QListView *view
            = rowsView(u"asset-control-hierarchy-column-"_s + QString::number(at), rows, true);
        view->setParent(box);
        column->addWidget(view, 1);
        layout->addWidget(box);
    }
    layout->addStretch(1);
    // The scroll area takes ownership and deletes the previous strip with its columns, views and
    // models.
    m_columns->setWidget(strip);
    // Scrolling follows only a change in the number of levels, so a search or a resize does not
    // start it.
    if (columns.size() == m_columnCount)
        return;
    m_columnCount = int(columns.size());
    // Deferred to the event loop, since the scroll bar's maximum is not up to date until the new
    // strip has been laid out.
    QTimer::singleShot(0, this, &AssetControlHierarchyPane::scrollColumnsToEnd);
}

void AssetControlHierarchyPane::scrollColumnsToEnd()
{
    QScrollBar *bar = m_columns->horizontalScrollBar();
    // Nobody can see the motion while the columns are hidden, so the bar is set at once.
    if (!m_columns->isVisible() || reducedMotion()) {
        bar->setValue(bar->maximum());
        return;
    }
    auto *scroll = new QPropertyAnimation(bar, "value", this);
    scroll->setDuration(220);
    scroll->setEasingCurve(QEasingCurve::OutCubic);
    scroll->setEndValue(bar->maximum());
    scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

void AssetControlHierarchyPane::rebuildCategories()
{
    QList<HierarchyPaneRow> painted;
    for (const AssetControlHierarchyCategoryRow &row : m_model.categoryRows(true))
        painted.append(categoryRow(row));
    m_categoryRows->setRows(std::move(painted));
    const bool loaded = bool(m_model.inputs().categories);
    // The two fixed rows stay visible above the notice, which reads as loading until the
    // categories arrive or an error is given.
    m_categoriesState->setVisible(!loaded);
    m_categoriesState->setText(m_model.inputs().metadataError.value_or(u"Loading categories…"_s));
}
