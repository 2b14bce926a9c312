/*
 * Builds the search line and turns what the user does on it into signals, leaving the owner to
 * clear the text or close the search. One trailing button serves both requests: the text at the
 * time of the click decides which signal it sends. updateTrailing() keeps its label and visibility
 * in step with the text and with the open state of the fleet list.
 */
#include "app/fleet_panel/fleet_search_field.h"

#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

FleetSearchField::FleetSearchField(bool showFilter, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
    , m_trailing(new CVIconButton(u"close"_s, QString(), QSize(28, 28), 18))
{
    setObjectName(u"map-search-box"_s);
    m_edit->setObjectName(u"map-search"_s);
    m_edit->setPlaceholderText(u"Search fleet"_s);
    m_edit->setMaxLength(kMaxLength);
    m_edit->setClearButtonEnabled(false);
    // Presses land on the line edit and not on this widget, so eventFilter() has to watch it.
    m_edit->installEventFilter(this);
    auto *leading = new CVIconButton(
        u"search"_s,
        u"Clients, customers, sites and assets: name, reference, serial, IMEI or category"_s,
        QSize(28, 28), 18);
    leading->setFocusPolicy(Qt::NoFocus);
    // Without a focus policy, a click on the button leaves the focus in the field.
    m_trailing->setFocusPolicy(Qt::NoFocus);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    line->addWidget(leading);
    line->addWidget(m_edit, 1);
    line->addWidget(m_trailing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(line);
    if (showFilter) {
        m_filterRow = new FleetSearchFilterRow;
        layout->addWidget(m_filterRow);
    }
    const QColor muted = CV::muted(this);
    leading->setColour(muted);
    m_trailing->setColour(muted);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        updateTrailing();
        Q_EMIT textChanged(text);
    });
    // Submitting only lets go of the field.
    connect(m_edit, &QLineEdit::returnPressed, m_edit, [this] { m_edit->clearFocus(); });
    connect(m_trailing, &CVIconButton::clicked, this, [this] {
        if (!m_edit->text().isEmpty())
            Q_EMIT clearRequested();
        else
            Q_EMIT closeRequested();
    });
    // The field starts empty with the list closed, so this first call hides the button.
    updateTrailing();
}

void FleetSearchField::setFleetListOpen(bool open)
{
    m_fleetListOpen = open;
    updateTrailing();
}

void FleetSearchField::updateTrailing()
{
    const bool hasText = !m_edit->text().isEmpty();
    m_trailing->setVisible(hasText || m_fleetListOpen);
    m_trailing->setLabel(hasText ? u"Clear search"_s : u"Close search"_s);
}

bool FleetSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::MouseButtonPress)
        Q_EMIT openRequested();
    // The press is passed on, so the line edit still takes the focus and places its cursor.
    return QWidget::eventFilter(watched, event);
}
