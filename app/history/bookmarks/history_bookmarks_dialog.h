#pragma once

#include "app/history/bookmarks/history_bookmark.h"

#include <QDialog>
#include <QList>

#include <optional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// "History bookmarks": an asset's bookmarks, each with "Edit bookmark" and
// "Delete bookmark"; a row closes the dialog with its bookmark (a jump),
// "Bookmark current time" closes it asking for a new one.
class HistoryBookmarksDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryBookmarksDialog(QList<HistoryBookmark> bookmarks, bool canAdd,
                           QWidget *parent = nullptr);

    void setBookmarks(const QList<HistoryBookmark> &bookmarks);
    const QList<HistoryBookmark> &bookmarks() const { return m_bookmarks; }
    // What the dialog closed with: a bookmark to jump to, or the ask for a
    // new one; neither after "Close".
    const std::optional<HistoryBookmark> &chosen() const { return m_chosen; }
    bool addChosen() const { return m_add; }

    void choose(const HistoryBookmark &bookmark);
    void chooseAdd();

Q_SIGNALS:
    void editRequested(const HistoryBookmark &bookmark);
    void deleteRequested(const HistoryBookmark &bookmark);

private:
    QWidget *row(const HistoryBookmark &bookmark);

    QList<HistoryBookmark> m_bookmarks;
    std::optional<HistoryBookmark> m_chosen;
    bool m_add = false;
    QStackedWidget *m_states = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_list = nullptr;
};
