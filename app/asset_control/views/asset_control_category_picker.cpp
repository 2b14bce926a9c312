/*
 * Lets the user tick categories from a searchable list and pops the navigator with the chosen ids.
 * The content exists only while m_unlocked is true; each change of that value rebuilds it through
 * showPicker(), which calls fillRows() to list the matches, which in turn calls updateRows() to
 * apply the cap. The ticks live in m_selection rather than in the checkboxes, so they survive
 * filtering.
 */
#include "app/asset_control/views/asset_control_category_picker.h"

#include "app/asset_control/views/asset_control_view_style.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace AssetControlStyle;

AssetControlCategoryPicker::AssetControlCategoryPicker(QList<AssetControlCategory> categories,
                                                       QSet<QString> selection,
                                                       ValueNotifier<bool> *unlocked,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_categories(std::move(categories))
    , m_initial(std::move(selection))
    , m_unlocked(unlocked)
{
    setObjectName(QStringLiteral("asset-category-picker"));
    setFixedWidth(520);
    follow(this);
    new QVBoxLayout(this);
    // Without a notifier there is nothing to listen to, and showPicker() stays on the hidden note.
    if (m_unlocked)
        m_unlocked->addListener(this, [this] { showPicker(); });
    showPicker();
}

void AssetControlCategoryPicker::showPicker()
{
    // Deleting the widget also takes it out of the layout and destroys its children, including the
    // rows and buttons, along with their connections.
    delete m_content;
    m_content = new QWidget(this);
    // Must come before the local variable below, which hides the layout() method for the rest of
    // the function.
    layout()->addWidget(m_content);
    auto *layout = new QVBoxLayout(m_content);
    if (!m_unlocked || !m_unlocked->value()) {
        QLabel *note = label(QStringLiteral("Your draft is hidden while your account is verified."),
                             m_content);
        note->setObjectName(QStringLiteral("asset-category-picker-hidden"));
        layout->addWidget(note);
        return;
    }
    // Each unlocked build starts again from the initial selection and an empty filter, so ticks
    // that were not applied do not outlast a lock.
    m_selection = m_initial;
    m_filter.clear();
    layout->addWidget(label(QStringLiteral("Asset categories"), m_content, 17, true));
    auto *search = new QLineEdit(m_content);
    search->setObjectName(QStringLiteral("asset-category-search"));
    search->setPlaceholderText(QStringLiteral("Search categories"));
    layout->addWidget(search);
    layout->addWidget(mutedLabel(QStringLiteral("Choose up to 100 categories."), m_content));
    auto *scroll = new QScrollArea(m_content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedHeight(360);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_content);
    m_apply = new QPushButton(m_content);
    m_apply->setObjectName(QStringLiteral("asset-category-apply"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter = text.trimmed().toLower();
        fillRows();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { Navigator::of(this)->pop(); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // A QSet has no fixed order, so the ids are sorted as text, with "10" before "9". Cancel
        // pops without a list, which differs from applying an empty one.
        QStringList ids = m_selection.values();
        std::sort(ids.begin(), ids.end());
        Navigator::of(this)->pop(ids);
    });
    fillRows();
}

void AssetControlCategoryPicker::fillRows()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch has
    // no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int shown = 0;
    for (const AssetControlCategory &category : std::as_const(m_categories)) {
        const QString name
            = category.name.isEmpty() ? QStringLiteral("Category #") + category.id : category.name;
        // An empty filter matches every name. The fallback name is searched too, so "#12" finds an
        // unnamed category with id 12.
        if (!name.toLower().contains(m_filter))
            continue;
        ++shown;
        auto *row = new QCheckBox(name, m_rows->parentWidget());
        row->setObjectName(QStringLiteral("asset-category-") + category.id);
        const bool checked = m_selection.contains(category.id);
        // Done before the connection below, so restoring a tick does not run the handler.
        row->setChecked(checked);
        const QString id = category.id;
        connect(row, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                m_selection.insert(id);
            else
                m_selection.remove(id);
            updateRows();
        });
        m_rows->addWidget(row);
    }
    if (shown == 0)
        m_rows->addWidget(
            mutedLabel(QStringLiteral("No categories found."), m_rows->parentWidget()));
    m_rows->addStretch(1);
    updateRows();
}

void AssetControlCategoryPicker::updateRows()
{
    // At the cap only ticked rows may change, so that they can be cleared.
    const bool full = m_selection.size() >= 100;
    // With 99 selected every row is enabled; with 100 the unticked ones are locked. The count
    // includes ticks that the filter currently hides.
    for (QCheckBox *row : m_rows->parentWidget()->findChildren<QCheckBox *>())
        row->setEnabled(row->isChecked() || !full);
    m_apply->setText(QStringLiteral("Apply (%1)").arg(m_selection.size()));
}
