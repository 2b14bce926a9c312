/*
 * Holds a card frame, an eliding label, two choice tables and helpers that build or restyle
 * widgets. The frame and the label remember their last value and ignore a setter call that changes
 * nothing, so a screen can push its state again on a redraw without needless repaints. The tables
 * pair a value with the text shown for it, and statusLabel reads the status table, so a status has
 * its wording in one place. Widgets made by the helpers belong to the parent passed in.
 */
#pragma once

// The small pieces the workspace's screen builds its controls from.

#include "app/asset_control/records/asset_control_status.h"
#include "app/asset_control/views/asset_control_view_style.h"

#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

// A box painted as a card while asked to, bare otherwise: the wide layout
// frames the hierarchy and the collection, the narrow one does not.
class AssetControlCardFrame : public QWidget
{
public:
    using QWidget::QWidget;

    void setCard(bool card)
    {
        if (card == m_card)
            return;
        m_card = card;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_card)
            AssetControlStyle::paintCard(this, 14);
    }

private:
    bool m_card = false;
};

// One line of text that gives way with an ellipsis: as wide as its text
// when there is room, narrower down to `least` when there is not.
class AssetControlElidedLabel : public QLabel
{
public:
    AssetControlElidedLabel(int least, QWidget *parent)
        : QLabel(parent)
        , m_least(least)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setTextFormat(Qt::PlainText);
    }

    // The text lives in m_text and is painted by this class, so QLabel's own text stays empty; a
    // text given to setText would not be drawn.
    void setFullText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        // Gives screen readers the whole text even while the painted one is cut short.
        setAccessibleName(text);
        // Both size hints depend on the text, so the layout must ask for them again; update()
        // alone would repaint at the old width.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(m_text) + 2, metrics.height()};
    }
    // A short text never claims more than its own width: with m_least at 80, a text whose hint is
    // 52 pixels has a minimum of 52, and one whose hint is 200 can shrink to 80.
    QSize minimumSizeHint() const override
    {
        return {std::min(m_least, sizeHint().width()), QFontMetrics(font()).height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    int m_least;
};

namespace AssetControlWorkspaceViews {

// The header keeps this much of its title row for the scope's name.
constexpr int kHeadingRoom = 120;
constexpr int kHeaderSpacing = 6;

inline const QList<QPair<AssetControlStatus, QString>> kStatusSegments {
    {AssetControlStatus::all, QStringLiteral("All")},
    {AssetControlStatus::active, QStringLiteral("Active")},
    {AssetControlStatus::deactivated, QStringLiteral("Deactivated")},
    {AssetControlStatus::activationReady, QStringLiteral("Activation ready")},
};

// The first value is the sort key, with a leading minus for the reverse order; the second is the
// text shown. The two can differ in wording: "device" is shown as Tracker and "status" as
// Subscription.
inline const QList<QPair<QString, QString>> kSorts {
    {QStringLiteral("reference"), QStringLiteral("Reference A–Z")},
    {QStringLiteral("-reference"), QStringLiteral("Reference Z–A")},
    {QStringLiteral("name"), QStringLiteral("Name A–Z")},
    {QStringLiteral("-name"), QStringLiteral("Name Z–A")},
    {QStringLiteral("client"), QStringLiteral("Client A–Z")},
    {QStringLiteral("-client"), QStringLiteral("Client Z–A")},
    {QStringLiteral("customer"), QStringLiteral("Customer A–Z")},
    {QStringLiteral("-customer"), QStringLiteral("Customer Z–A")},
    {QStringLiteral("site"), QStringLiteral("Site A–Z")},
    {QStringLiteral("-site"), QStringLiteral("Site Z–A")},
    {QStringLiteral("device"), QStringLiteral("Tracker A–Z")},
    {QStringLiteral("-device"), QStringLiteral("Tracker Z–A")},
    {QStringLiteral("status"), QStringLiteral("Subscription A–Z")},
    {QStringLiteral("-status"), QStringLiteral("Subscription Z–A")},
};

// Sets a style sheet only when it changed: every redraw of the screen
// asks again.
inline void restyle(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The tooltip doubles as the accessible name, so a button whose text is only a symbol still has
// words for a screen reader.
inline QToolButton *toolButton(const QString &text, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Writes the new widgets through the out-pointers. `title` and `text` must not be null, while a
// null `retry` gives a view without a button. The button comes unconnected, so the caller attaches
// its action. The widgets are children of the view, so the pointers hold only as long as it lives.
inline QWidget *messageView(QLabel **title, QLabel **text, QPushButton **retry, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    *title = AssetControlStyle::label({}, view, 17, true);
    (*title)->setAlignment(Qt::AlignCenter);
    *text = AssetControlStyle::mutedLabel({}, view);
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setMaximumWidth(400);
    column->addWidget(*title, 0, Qt::AlignHCenter);
    column->addWidget(*text, 0, Qt::AlignHCenter);
    if (retry) {
        *retry = new QPushButton(QStringLiteral("Try again"), view);
        column->addWidget(*retry, 0, Qt::AlignHCenter);
    }
    return view;
}

// A status that is not in the table gives an empty string.
inline QString statusLabel(AssetControlStatus status)
{
    for (const auto &[each, label] : kStatusSegments)
        if (each == status)
            return label;
    return {};
}

// True as soon as one character is in Unicode's control category, which includes tabs and line
// breaks; an empty text gives false.
inline bool isControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar each) { return each.category() == QChar::Other_Control; });
}

} // namespace AssetControlWorkspaceViews
