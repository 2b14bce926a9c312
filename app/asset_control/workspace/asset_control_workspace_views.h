#pragma once

// The small pieces the workspace's screen builds its controls from.

#include "app/asset_control/records/asset_control_status.h"
#include "app/asset_control/views/asset_control_view_style.h"

#include <QLabel>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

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

inline const QList<QPair<QString, QString>> kSorts {
    {QStringLiteral("reference"), QStringLiteral("Reference A–Z")},
    {QStringLiteral("-reference"), QStringLiteral("Reference Z–A")},
    {QStringLiteral("name"), QStringLiteral("Name A–Z")},
    {QStringLiteral("-name"), QStringLiteral("Name Z–A")},
    {QStringLiteral("-last_report"), QStringLiteral("Latest report first")},
    {QStringLiteral("last_report"), QStringLiteral("Oldest report first")},
};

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

inline QString statusLabel(AssetControlStatus status)
{
    for (const auto &[each, label] : kStatusSegments)
        if (each == status)
            return label;
    return {};
}

inline bool isControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar each) { return each.category() == QChar::Other_Control; });
}

} // namespace AssetControlWorkspaceViews
