/*
 * Keeps an ordered list of ticked category ids and shows it as check boxes, a count and a clear
 * button. That list, _selected, drives everything: box toggles go through setTicked(), the clear
 * button empties it, and fillRows() and refresh() draw from it. save() passes a copy to the
 * caller's apply function, and saveErrorOf() adds a hint to a failure's message.
 * showMapCategoryPicker() runs one dialog from creation to deletion as a coroutine.
 */
#include "app/live_map/actions/map_category_picker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

MapCategoryPicker::MapCategoryPicker(ValueNotifier<bool> *active, int assetCount,
                                     QList<AssetControlCategory> categories,
                                     MapCategoryApply onApply, QStringList initialIds,
                                     QWidget *parent)
    : MapAssignmentPicker(active,
                          {u"map-category"_s, u"Search categories"_s, u"Clear category search"_s,
                           u"Saving categories"_s, 520},
                          parent)
    , m_assetCount(assetCount)
    , m_categories(std::move(categories))
    , m_onApply(std::move(onApply))
{
    // Drops repeated ids but keeps first-seen order, so A, B, A becomes A, B. A repeat would
    // inflate the count in refresh(), which is simply the list's size.
    for (const QString &id : initialIds) {
        if (!_selected.contains(id))
            _selected.append(id);
    }
    auto *summary = new QWidget(this);
    auto *layout = new QVBoxLayout(summary);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    m_count = new QLabel(summary);
    m_clearAll = new QPushButton(u"Clear all categories"_s, summary);
    m_clearAll->setObjectName(u"map-category-clear-all"_s);
    m_clearAll->setFlat(true);
    line->addWidget(m_count, 1);
    line->addWidget(m_clearAll);
    layout->addLayout(line);
    m_uncategorised = new QLabel(summary);
    m_uncategorised->setWordWrap(true);
    m_uncategorised->setText(u"Applying with no categories makes "_s
                             + (assetCount == 1 ? u"this asset"_s : u"these assets"_s)
                             + u" uncategorised."_s);
    layout->addWidget(m_uncategorised);
    // The rows need redrawing as well as the totals: this class's refresh() sets no check box
    // itself, so boxes could keep ticks that _selected no longer holds.
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        _selected.clear();
        refreshRows();
    });
    // Comes last because _selected and the summary widgets must be ready by then. Called from this
    // constructor's body, any virtual call it makes already reaches this class's overrides.
    build(title(assetCount), explanation(assetCount), summary);
}

QString MapCategoryPicker::title(int assetCount)
{
    return u"Set categories for %1 "_s.arg(assetCount)
        + (assetCount == 1 ? u"asset"_s : u"assets"_s);
}

QString MapCategoryPicker::explanation(int assetCount)
{
    if (assetCount == 1)
        return u"Choose the categories for this asset. Empty categories are also available."_s;
    return u"These categories will replace the categories on all %1 selected assets. Empty "
           u"categories are also available."_s.arg(assetCount);
}

QString MapCategoryPicker::saveErrorOf(const AssetControlException &error)
{
    QString hint;
    // The first match wins, so an expired session is reported as such even if the status code is
    // also 403.
    if (error.sessionExpired())
        hint = u"Sign in again before changing categories."_s;
    else if (error.accountChanged())
        hint = u"Close and reopen categories for your current account."_s;
    else if (error.conflict())
        hint = u"Close and reopen categories to load the latest assignments before trying again."_s;
    else if (error.statusCode() == 403)
        hint = u"Close and reopen categories to check your current permissions."_s;
    else
        hint = u"Close and reopen categories to check the latest assignments before trying "
               u"again."_s;
    return withHint(error.message(), hint);
}

QString MapCategoryPicker::saveError(const AssetControlException &error) const
{
    return saveErrorOf(error);
}

QString MapCategoryPicker::unconfirmedError() const
{
    return u"The save could not be confirmed. Close and reopen categories to check the latest "
           u"assignments before trying again. Your selection is kept in this dialog."_s;
}

void MapCategoryPicker::setTicked(const QString &categoryId, bool ticked)
{
    // Ticking an id twice adds it once. The order is that of ticking: with A, B held, unticking
    // and reticking A leaves B, A.
    if (ticked && !_selected.contains(categoryId))
        _selected.append(categoryId);
    else if (!ticked)
        _selected.removeAll(categoryId);
    refresh();
}

void MapCategoryPicker::fillRows(QVBoxLayout *rows, const QStringList &terms)
{
    QWidget *list = rows->parentWidget();
    int listed = 0;
    // Filtering only skips the row. A ticked category hidden by the search stays in _selected and
    // comes back ticked when the terms match it again.
    for (const AssetControlCategory &category : std::as_const(m_categories)) {
        if (!matches(category.name, terms))
            continue;
        auto *box = new QCheckBox(category.name, list);
        box->setObjectName(u"map-category-"_s + category.id);
        // Set before the connection below, so that restoring a tick does not call setTicked()
        // while the rows are still being built.
        box->setChecked(_selected.contains(category.id));
        const QString id = category.id;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { setTicked(id, on); });
        rows->addWidget(box);
        ++listed;
    }
    if (listed > 0)
        return;
    rows->addWidget(new QLabel(m_categories.isEmpty() ? u"No categories are available."_s
                                                      : u"No categories match your search."_s,
                               list));
}

void MapCategoryPicker::refresh()
{
    MapAssignmentPicker::refresh();
    if (!m_count)
        return;
    m_count->setText(QString::number(_selected.size()) + u" selected"_s);
    m_clearAll->setEnabled(!saving() && !_selected.isEmpty());
    m_uncategorised->setVisible(_selected.isEmpty());
}

QCoro::Task<> MapCategoryPicker::save()
{
    const QStringList ids = _selected;
    co_await m_onApply(ids);
}

QCoro::Task<std::optional<QStringList>>
showMapCategoryPicker(QWidget *context, ValueNotifier<bool> *active, int assetCount,
                      QList<AssetControlCategory> categories, MapCategoryApply onApply,
                      QStringList assignedIds)
{
    QPointer<MapCategoryPicker> picker
        = new MapCategoryPicker(active, assetCount, std::move(categories), std::move(onApply),
                                std::move(assignedIds), context ? context->window() : nullptr);
    // The shared pointer keeps the latch alive even if the picker is destroyed with its parent
    // window during the wait. The QPointer is then null, and the result stays empty.
    const std::shared_ptr<Latch<>> closed = picker->closed();
    picker->open();
    co_await Latch<>::wait(closed);
    std::optional<QStringList> chosen;
    if (picker && picker->result() == QDialog::Accepted)
        chosen = picker->selected();
    // The choice has been copied by now. deleteLater() leaves the deletion to the event loop, so
    // picker code still on the call stack can finish first.
    if (picker)
        picker->deleteLater();
    co_return chosen;
}
