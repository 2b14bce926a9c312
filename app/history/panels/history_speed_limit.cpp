/*
 * Reads a typed speed limit and runs the row it is typed into. Enter and the button both emit the
 * field's raw text; the row does not parse it, so a receiver may get text that historySpeedLimit()
 * reads as none. A default limit only replaces the text while the caller says the user has not
 * edited it.
 */
#include "app/history/panels/history_speed_limit.h"

#include "app/widgets/cv.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

std::optional<double> historySpeedLimit(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Empty text fails `ok`, while "1e2" passes as 100.
    if (!ok || !std::isfinite(value) || value < 1 || value > 300 || value != std::round(value))
        return std::nullopt;
    return value;
}

HistorySpeedLimitRow::HistorySpeedLimitRow(QWidget *parent)
    : QWidget(parent)
    , m_field(new QLineEdit(this))
    , m_apply(new QPushButton(u"Apply limit"_s, this))
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setObjectName(u"history-speed-limit-row"_s);
    m_layout->setContentsMargins(0, 0, 0, 8);
    m_field->setObjectName(u"history-speed-limit"_s);
    m_field->setPlaceholderText(u"Speed limit (km/h)"_s);
    m_field->setAccessibleName(u"Speed limit (km/h)"_s);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_apply->setObjectName(u"history-speed-limit-apply"_s);
    m_layout->addWidget(m_field, 1);
    m_layout->addWidget(m_apply, 0, Qt::AlignRight);
    // textEdited fires for the user's typing but not for setText(), so setLimit() does not count
    // as an edit.
    connect(m_field, &QLineEdit::textEdited, this, &HistorySpeedLimitRow::edited);
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { Q_EMIT applyRequested(m_field->text()); });
    connect(m_apply, &QPushButton::clicked, this,
            [this] { Q_EMIT applyRequested(m_field->text()); });
}

void HistorySpeedLimitRow::setLimit(std::optional<double> limit, bool edited)
{
    if (edited)
        return;
    // 'g' drops a trailing ".0": 80.0 shows as "80".
    m_field->setText(limit ? QString::number(*limit, 'g', 6) : QString());
}

void HistorySpeedLimitRow::setBusy(bool busy)
{
    m_apply->setEnabled(!busy);
}

QString HistorySpeedLimitRow::text() const
{
    return m_field->text();
}

void HistorySpeedLimitRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a text scale of 1.5 the threshold is 480 px, so a row 400 px wide stacks.
    const bool narrow = width() < 320 * CV::textScale(font());
    m_layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setSpacing(narrow ? 4 : 8);
}
