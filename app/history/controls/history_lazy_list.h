#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

// A vertical list whose items' widgets are made only as they scroll into
// view, and dropped again once well out of it: a week of records makes
// thousands of rows, of which a screen shows a dozen. Heights are measured
// as items are made (at the list's width) and guessed from those measured
// until then. Whatever an item shows beyond its content (opened, chosen)
// lives with its owner, which makes it again from that.
class HistoryLazyList : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using Builder = std::function<QWidget *(int index)>;

    explicit HistoryLazyList(QWidget *parent = nullptr);

    // A new list of `count` items, made by `build`; the scroll position
    // stays as far as the new list allows.
    void setItems(int count, Builder build);
    int count() const { return int(m_heights.size()); }
    // Room between two items.
    void setSpacing(int spacing);
    // The item's widget while it is made, else null.
    QWidget *itemWidget(int index) const;
    // The items made now, in order: those in view and those near it.
    std::vector<int> madeItems() const;
    // Makes the item again, as its content changed.
    void rebuild(int index);
    // The item's place in the viewport; a guess while it is not made.
    QRect itemRect(int index) const;
    // Scrolls so that the item's top shows.
    void scrollToItem(int index);
    // Every item in view is made and placed: no pass is due.
    bool settled() const { return !m_layoutScheduled; }

Q_SIGNALS:
    // What shows changed: scrolled, resized, new items or new heights.
    void viewChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int heightOf(int index) const;
    int topOf(int index) const;
    int measure(QWidget *widget) const;
    QWidget *make(int index);
    void drop(int index);
    void updateTops();
    void layoutItems();
    void scheduleLayout();

    Builder m_build;
    // Measured heights, -1 while unknown.
    std::vector<int> m_heights;
    std::vector<int> m_tops;
    std::map<int, QPointer<QWidget>> m_made;
    int m_guess = 48;
    int m_spacing = 0;
    int m_width = -1;
    bool m_laying = false;
    bool m_layoutScheduled = false;
};
