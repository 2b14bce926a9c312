#pragma once

#include <QToolButton>

// The multi-selection's "Set…" menu: "Set categories…" and "Set site…" for
// 1 to 100 selected assets. Disabled while category actions are unavailable
// or a category or site dialog is open (its icon then shows that work runs).
class MapSelectedAssetActions : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kMaxAssets = 100;

    explicit MapSelectedAssetActions(QWidget *parent = nullptr);

    // `count` selected assets; `available`: category actions are available;
    // `busy`: a category or site dialog holds its context.
    void setState(qsizetype count, bool available, bool busy, bool compact = false);
    static QString tooltipFor(qsizetype count);
    static bool enabledFor(qsizetype count, bool available, bool busy);

Q_SIGNALS:
    void categoriesRequested();
    void siteRequested();
};
