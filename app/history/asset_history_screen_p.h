#pragma once

// What the asset history screen's files share of its own workings.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace AssetHistoryScreenPrivate {

inline QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

inline QPushButton *keyed(QPushButton *button, const QString &key)
{
    button->setObjectName(key);
    return button;
}

// Widgets of the layout being replaced go once the event loop turns, so
// that a menu still open on one of them can finish.
inline void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace AssetHistoryScreenPrivate
