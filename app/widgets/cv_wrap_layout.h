#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new run where the width
// ends: `spacing()` between items, `runSpacing` between runs, each run at the
// left or centred. Hidden items take no room. An item wider than the run is
// squeezed to the run's width, never below its minimum.
//
// Runs are as high as their tallest item, items at the top; with a run
// height, every run is that high (even the one run of an empty layout) and
// each item is centred in it and no taller, as a toolbar's controls are.
class CVWrapLayout : public QLayout
{
public:
    CVWrapLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~CVWrapLayout() override;

    void setCentred(bool centred);
    void setRunHeight(int height);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QSize itemSize(const QLayoutItem *item, int runWidth) const;
    int runHeight(int tallest) const;
    QSize withMargins(QSize size) const;
    // Places the items in `rect` when `apply`; the height they take.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_runSpacing;
    int m_runHeight = 0;
    bool m_centred = false;
};
