#include "app/native_hub/screens/native_inbox_card_access.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

using Part = NativeInboxCards::Part;
using Hit = NativeInboxCards::Hit;

class PartAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PartAccessible(NativeInboxCards *cards, QString id, Part part, int index)
        : m_cards(cards)
        , m_id(std::move(id))
        , m_part(part)
        , m_index(index)
    { }

    Hit hit() const { return {m_part, m_cards ? m_cards->rowOf(m_id) : -1, m_index}; }

    bool isValid() const override
    {
        const Hit at = hit();
        return at.row >= 0 && (m_part == Part::card || m_cards->partsOf(at.row).contains(at));
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_cards ? m_cards->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (m_part != Part::card || !isValid())
            return nullptr;
        const Hit found = m_cards->hitAt(m_cards->mapFromGlobal(QPoint(x, y)));
        if (found.row != hit().row || found.part == Part::card || found.part == Part::none)
            return nullptr;
        return m_cards->accessibleFor(m_id, found.part, found.index);
    }
    QAccessibleInterface *parent() const override
    {
        if (!m_cards)
            return nullptr;
        return m_part == Part::card ? QAccessible::queryAccessibleInterface(m_cards)
                                    : m_cards->accessibleFor(m_id, Part::card);
    }
    QAccessibleInterface *child(int index) const override
    {
        const QList<Hit> parts
            = m_part == Part::card && isValid() ? m_cards->partsOf(hit().row) : QList<Hit>();
        if (index < 0 || index >= parts.size())
            return nullptr;
        return m_cards->accessibleFor(m_id, parts.at(index).part, parts.at(index).index);
    }
    int childCount() const override
    {
        return m_part == Part::card && isValid() ? int(m_cards->partsOf(hit().row).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const NativeInboxItem *item = m_cards->itemAt(hit().row);
        switch (kind) {
        case QAccessible::Name:
            return m_cards->nameOf(hit());
        case QAccessible::Description:
            return m_part == Part::card ? item->assetName + u" · "_s + item->body : QString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect part = m_cards->partRect(hit().row, m_part, m_index);
        return QRect(m_cards->mapToGlobal(part.topLeft()), part.size());
    }
    QAccessible::Role role() const override
    {
        switch (m_part) {
        case Part::card:
            return QAccessible::ListItem;
        case Part::check:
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
        state.disabled = m_part != Part::card && !m_cards->partEnabled(at);
        state.focusable = m_part != Part::options && m_cards->partEnabled(at);
        state.focused = m_cards->hasFocus() && m_cards->focusedPart() == at;
        const QRect part = m_cards->partRect(at.row, m_part, m_index);
        state.offscreen = !m_cards->visibleRegion().intersects(part);
        if (m_part == Part::check) {
            state.checkable = true;
            state.checked = m_cards->content().selectedIds.contains(m_id);
        }
        if (m_part == Part::card && m_cards->content().selecting) {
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
        if (!isValid() || !m_cards->partEnabled(hit()))
            return {};
        return {m_part == Part::check ? toggleAction() : pressAction()};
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
    Part m_part;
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
        return item ? cards()->accessibleFor(item->id, Part::card) : nullptr;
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
        return found.row >= 0 ? child(found.row) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const Hit focused = cards()->focusedPart();
        const NativeInboxItem *item = cards()->itemAt(focused.row);
        if (!cards()->hasFocus() || !item)
            return nullptr;
        return cards()->accessibleFor(item->id, focused.part, focused.index);
    }
};

QAccessibleInterface *cardsFactory(const QString &className, QObject *object)
{
    if (className != u"NativeInboxCards"_s || !object || !object->isWidgetType())
        return nullptr;
    return new CardsAccessible(static_cast<QWidget *>(object));
}

} // namespace

void installNativeInboxCardsAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(cardsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface *nativeInboxCardAccessible(NativeInboxCards *cards, const QString &id,
                                                NativeInboxCards::Part part, int index)
{
    return new PartAccessible(cards, id, part, index);
}
