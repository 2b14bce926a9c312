/*
 * Gives the cards, which are painted and not widgets, an accessible tree of their own. A factory
 * answers for the cards widget with a list; the list hands out the interface of a card, and the
 * card those of the areas inside it. They come from the widget's accessibleFor(), which keeps
 * them, so asking twice gives the same object. Names, rectangles, states and actions are read from
 * the widget at the time of asking, so nothing here has to be updated when the content changes.
 */
#include "app/native_hub/screens/native_inbox_card_access.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

using Area = NativeInboxCards::Area;
using Hit = NativeInboxCards::Hit;

// One area of a card, or the card itself. It remembers the alert's id and not its row, so it stays
// with its alert when the list is reordered.
class AreaAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    AreaAccessible(NativeInboxCards *cards, QString id, Area area, int index)
        : m_cards(cards)
        , m_id(std::move(id))
        , m_area(area)
        , m_index(index)
    { }

    // Row -1 stands for an alert that has left the list or a widget that is gone; isValid() turns
    // it into false.
    Hit hit() const { return {m_area, m_cards ? m_cards->rowOf(m_id) : -1, m_index}; }

    bool isValid() const override
    {
        const Hit at = hit();
        // areasOf() lists the parts inside a card but not the card, so a card is valid as long as
        // its row exists. A tick box, by contrast, turns invalid once its card is no longer in
        // selection.
        return at.row >= 0 && (m_area == Area::card || m_cards->areasOf(at.row).contains(at));
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_cards ? m_cards->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (m_area != Area::card || !isValid())
            return nullptr;
        const Hit found = m_cards->hitAt(m_cards->mapFromGlobal(QPoint(x, y)));
        // A point on the card's bare surface belongs to the card itself, so no child is reported
        // for it.
        if (found.row != hit().row || found.area == Area::card || found.area == Area::none)
            return nullptr;
        return m_cards->accessibleFor(m_id, found.area, found.index);
    }
    QAccessibleInterface *parent() const override
    {
        if (!m_cards)
            return nullptr;
        return m_area == Area::card ? QAccessible::queryAccessibleInterface(m_cards)
                                    : m_cards->accessibleFor(m_id, Area::card);
    }
    QAccessibleInterface *child(int index) const override
    {
        const QList<Hit> areas
            = m_area == Area::card && isValid() ? m_cards->areasOf(hit().row) : QList<Hit>();
        if (index < 0 || index >= areas.size())
            return nullptr;
        return m_cards->accessibleFor(m_id, areas.at(index).area, areas.at(index).index);
    }
    int childCount() const override
    {
        return m_area == Area::card && isValid() ? int(m_cards->areasOf(hit().row).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            // Comparing pointers works because accessibleFor() returns the kept interface for the
            // same id, area and index.
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        // Not null here: isValid() has just found the row.
        const NativeInboxItem *item = m_cards->itemAt(hit().row);
        switch (kind) {
        case QAccessible::Name:
            return m_cards->nameOf(hit());
        case QAccessible::Description:
            return m_area == Area::card ? item->assetName + u" · "_s + item->body : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect area = m_cards->areaRect(hit().row, m_area, m_index);
        return QRect(m_cards->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override
    {
        switch (m_area) {
        case Area::card:
            return QAccessible::ListItem;
        case Area::check:
            return QAccessible::CheckBox;
        default:
            return QAccessible::Button;
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Hit at = hit();
        state.disabled = m_area != Area::card && !m_cards->areaEnabled(at);
        // The options button is not announced as focusable even while it can be pressed, in step
        // with focusableAreas(), which leaves it out.
        state.focusable = m_area != Area::options && m_cards->areaEnabled(at);
        state.focused = m_cards->hasFocus() && m_cards->focusedArea() == at;
        const QRect area = m_cards->areaRect(at.row, m_area, m_index);
        // A card scrolled out of view still has a rectangle, so it is compared with the part of
        // the widget that shows.
        state.offscreen = !m_cards->visibleRegion().intersects(area);
        if (m_area == Area::check) {
            state.checkable = true;
            state.checked = m_cards->content().selectedIds.contains(m_id);
        }
        if (m_area == Area::card && m_cards->content().selecting) {
            state.selectable = true;
            state.selected = m_cards->content().selectedIds.contains(m_id);
        }
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }

    QStringList actionNames() const override
    {
        // An area that is off offers no action, and doAction() looks the name up here, so it then
        // does nothing.
        if (!isValid() || !m_cards->areaEnabled(hit()))
            return {};
        return {m_area == Area::check ? toggleAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (actionNames().contains(name))
            m_cards->activate(hit());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<NativeInboxCards> m_cards;
    QString m_id;
    Area m_area;
    int m_index;
};

class CardsAccessible : public QAccessibleWidget
{
public:
    explicit CardsAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::List)
    { }

    NativeInboxCards *cards() const { return static_cast<NativeInboxCards *>(widget()); }

    int childCount() const override { return int(cards()->content().items.size()); }
    QAccessibleInterface *child(int index) const override
    {
        const NativeInboxItem *item = cards()->itemAt(index);
        return item ? cards()->accessibleFor(item->id, Area::card) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const Hit found = cards()->hitAt(cards()->mapFromGlobal(QPoint(x, y)));
        // In the gap between two cards hitAt() finds no row, and the list reports no child.
        return found.row >= 0 ? child(found.row) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const Hit focused = cards()->focusedArea();
        const NativeInboxItem *item = cards()->itemAt(focused.row);
        if (!cards()->hasFocus() || !item)
            return nullptr;
        return cards()->accessibleFor(item->id, focused.area, focused.index);
    }
};

QAccessibleInterface *cardsFactory(const QString &className, QObject *object)
{
    // Qt offers a factory the class names along an object's inheritance chain; null leaves the
    // object to other factories.
    if (className != u"NativeInboxCards"_s || !object || !object->isWidgetType())
        return nullptr;
    return new CardsAccessible(static_cast<QWidget *>(object));
}

} // namespace

void installNativeInboxCardsAccessible()
{
    // The initialiser of a static local runs once, so the factory is installed a single time
    // however many lists are made.
    static const bool installed = [] {
        QAccessible::installFactory(cardsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface *nativeInboxCardAccessible(NativeInboxCards *cards, const QString &id,
                                                NativeInboxCards::Area area, int index)
{
    return new AreaAccessible(cards, id, area, index);
}
