/*
 * Lets a user tick existing guides or name new ones in a dialog, and hands the result back to a
 * waiting coroutine. The working selection lives in m_choice, and the list widget only mirrors it:
 * a tick, a keystroke or an added name ends in refresh(), which rebuilds the rows from m_choice
 * and the search text. Handlers therefore change m_choice first and redraw after. One name check
 * decides both whether the create row is offered and whether addNew() may add.
 */
#include "app/maintenance/rules/maintenance_rule_guide_picker.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/rules/maintenance_rule_widgets.h"
#include "app/widgets/cv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum Role { kKindRole = Qt::UserRole, kValueRole };
// kCreateRow is 0, which is also what toInt() gives for a row with no kind set, such as the "No
// matching guides." message. With another kind in first place, that message would read as that
// kind.
enum Kind { kCreateRow, kCreatedRow, kGuideRow };

} // namespace

std::optional<QString> maintenanceNewGuideName(const QString &search, bool allowNew,
                                               const QList<MaintenanceChoice> &guides,
                                               const QStringList &created)
{
    const QString name = search.trimmed();
    // size() counts UTF-16 units: 100 pass, 101 are refused, and an emoji usually takes two or
    // more.
    if (!allowNew || name.isEmpty() || name.size() > 100)
        return std::nullopt;
    for (const MaintenanceChoice &guide : guides)
        if (guide.label.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    // Created names are compared as they are, since addNew() stores the already trimmed result of
    // this function. With "Oil check" created, typing " oil CHECK " yields nothing.
    for (const QString &other : created)
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    return name;
}

QString maintenanceGuideQuestions(const QHash<QString, qint64> &counts, const QString &id)
{
    const auto found = counts.find(id);
    if (found == counts.end())
        return {};
    // A stored zero is not the same as a missing entry: a missing one has returned an empty string
    // above, and refresh() then shows the guide's label alone.
    if (*found == 0)
        return QStringLiteral("No questions yet");
    return QString::number(*found)
        + (*found == 1 ? QStringLiteral(" question") : QStringLiteral(" questions"));
}

MaintenanceGuidePicker::MaintenanceGuidePicker(QList<MaintenanceChoice> guides,
                                               MaintenanceGuideChoice current,
                                               QHash<QString, qint64> questions, bool allowNew,
                                               QWidget *parent)
    : MaintenanceRuleDialogCard(parent)
    , m_guides(std::move(guides))
    , m_choice(std::move(current))
    , m_questions(std::move(questions))
    , m_allowNew(allowNew)
{
    setObjectName(QStringLiteral("maintenance-rule-guide-picker"));
    setMaximumSize(460, 560);
    resize(460, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(maintenanceRuleLabel(QStringLiteral("Work order guides"), this, 16, 600));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("maintenance-rule-guide-search"));
    m_search->setPlaceholderText(allowNew ? QStringLiteral("Search, or type a new guide name\u2026")
                                          : QStringLiteral("Search guides\u2026"));
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    layout->addWidget(m_list, 1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto *footer = new QHBoxLayout;
    m_count = maintenanceRuleLabel(QString(), this, 12);
    footer->addWidget(m_count, 1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    footer->addWidget(cancel);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("maintenance-rule-guide-done"));
    // Done passes a copy of m_choice as the dialog's result; Cancel closes without one.
    connect(done, &QPushButton::clicked, this, [this] { close(QVariant::fromValue(m_choice)); });
    footer->addWidget(done);
    layout->addLayout(footer);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { addNew(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (item->data(kKindRole).toInt() == kCreateRow)
            addNew();
    });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString id = item->data(kValueRole).toString();
        const bool on = item->checkState() == Qt::Checked;
        // A created name has no unticked state: clearing its box removes it from the choice, and
        // the row is gone after the redraw. A guide row stays, and only its id comes or goes.
        if (item->data(kKindRole).toInt() == kCreatedRow && !on)
            m_choice.created.removeAll(id);
        else if (item->data(kKindRole).toInt() == kGuideRow && on)
            m_choice.ids.insert(id);
        else if (item->data(kKindRole).toInt() == kGuideRow)
            m_choice.ids.erase(id);
        else
            return;
        refresh();
    });
    refresh();
}

void MaintenanceGuidePicker::addNew()
{
    const std::optional<QString> name
        = maintenanceNewGuideName(m_search->text(), m_allowNew, m_guides, m_choice.created);
    if (!name)
        return;
    m_choice.created.append(*name);
    m_search->clear();
    refresh();
}

void MaintenanceGuidePicker::refresh()
{
    // Setting data or a check state on a row already in m_list emits itemChanged. Without the
    // blocker, the handler would edit m_choice and call refresh() again while the rows are still
    // being built.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    const std::optional<QString> name
        = maintenanceNewGuideName(m_search->text(), m_allowNew, m_guides, m_choice.created);
    const QColor accent = maintenanceAccent(this);
    if (name) {
        auto *row = new QListWidgetItem(
            maintenanceIcon(QStringLiteral("add"), accent, 18),
            QStringLiteral("Create guide \u201c") + *name
                + QStringLiteral("\u201d\nCreated with this rule. Add its questions afterwards."),
            m_list);
        row->setData(kKindRole, kCreateRow);
        row->setForeground(accent);
        QFont bold = row->font();
        bold.setBold(true);
        row->setFont(bold);
    }
    // Created names are listed whatever the search text is; the filter below applies to existing
    // guides only.
    for (const QString &created : m_choice.created) {
        auto *row = new QListWidgetItem(
            created + QStringLiteral("  \u00b7 New\nCreated when the rule is saved"), m_list);
        row->setData(kKindRole, kCreatedRow);
        row->setData(kValueRole, created);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
    }
    const QString query = m_search->text().trimmed().toLower();
    for (const MaintenanceChoice &choice : m_guides) {
        if (!query.isEmpty() && !choice.label.toLower().contains(query))
            continue;
        const QString questions = maintenanceGuideQuestions(m_questions, choice.id);
        auto *row = new QListWidgetItem(
            questions.isEmpty() ? choice.label : choice.label + u'\n' + questions, m_list);
        row->setData(kKindRole, kGuideRow);
        row->setData(kValueRole, choice.id);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The tick comes from m_choice.ids, not from the previous row, so a guide hidden by the
        // search is still ticked when it shows up again.
        row->setCheckState(m_choice.ids.count(choice.id) ? Qt::Checked : Qt::Unchecked);
    }
    if (m_list->count() == 0) {
        auto *row = new QListWidgetItem(m_guides.isEmpty()
                                            ? QStringLiteral("No work order guides are available.")
                                            : QStringLiteral("No matching guides."),
                                        m_list);
        row->setFlags(Qt::NoItemFlags);
    }
    // Counts the whole choice, hidden rows included: two ticked guides and one new name show "3
    // selected" even if the search matches none of them.
    m_count->setText(QString::number(m_choice.ids.size() + m_choice.created.size())
                     + QStringLiteral(" selected"));
}

QCoro::Task<std::optional<MaintenanceGuideChoice>>
pickMaintenanceGuides(QWidget *context, QList<MaintenanceChoice> guides,
                      MaintenanceGuideChoice current, QHash<QString, qint64> questions,
                      bool allowNew)
{
    auto *picker = new MaintenanceGuidePicker(std::move(guides), std::move(current),
                                              std::move(questions), allowNew);
    QCoro::Task<QVariant> shown = showMaintenanceRuleDialog(
        context, picker, QStringLiteral("maintenance-rule-guide-picker"));
    const QVariant chosen = co_await shown;
    // Only a result that holds a MaintenanceGuideChoice counts as confirmed. The type is compared
    // first because value() on another type could give an empty choice, which a caller could not
    // tell from a user who unticked everything.
    if (chosen.metaType() == QMetaType::fromType<MaintenanceGuideChoice>())
        co_return chosen.value<MaintenanceGuideChoice>();
    co_return std::nullopt;
}
