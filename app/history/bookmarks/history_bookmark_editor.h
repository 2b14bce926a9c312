#pragma once

#include "app/history/bookmarks/history_bookmark.h"
#include "app/platform_data/live_map_asset.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What the bookmark editor checks and builds when Save is pressed; nothing
// is checked while typing.
class HistoryBookmarkForm
{
public:
    HistoryBookmarkForm(LiveMapAsset asset, std::optional<HistoryBookmark> existing,
                        HistoryInstant time);

    // The asset's reference, else its name, else "Asset " and its id.
    static QString _bookmarkAssetLabel(const LiveMapAsset &asset);
    // "2024-05-01 13:45:00.000" in local time; six fraction digits when the
    // moment has microseconds.
    static QString dateTimeText(HistoryInstant time);

    QString heading() const;
    QString initialTitle() const;
    QString initialNote() const;
    // The asset label, " · " and the moment.
    QString subtitle() const;

    struct Result
    {
        std::optional<HistoryBookmark> bookmark;
        std::optional<QString> titleError;
        std::optional<QString> noteError;
    };
    // The bookmark of the trimmed texts, or why there is none. A bookmark
    // that cannot be built although both texts pass (an asset id or label
    // too long, a time out of range) gives neither a bookmark nor an error.
    Result submit(const QString &title, const QString &note) const;

private:
    LiveMapAsset m_asset;
    std::optional<HistoryBookmark> m_existing;
    HistoryInstant m_time;
};

// "Add history bookmark" / "Edit history bookmark": the asset and moment,
// "Name" and "Notes (optional)" with their counters, "Cancel" and "Save".
class HistoryBookmarkEditor : public QDialog
{
    Q_OBJECT

public:
    HistoryBookmarkEditor(HistoryBookmarkForm form, QWidget *parent = nullptr);

    const std::optional<HistoryBookmark> &bookmark() const { return m_bookmark; }
    // What "Save" does: closes with the bookmark, or shows why not.
    void save();

private:
    void showCounts();

    HistoryBookmarkForm m_form;
    std::optional<HistoryBookmark> m_bookmark;
    QLineEdit *m_title = nullptr;
    QLabel *m_titleCount = nullptr;
    QLabel *m_titleError = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_noteCount = nullptr;
    QLabel *m_noteError = nullptr;
};

// Shows the editor over `context` and yields the bookmark saved, or nothing
// when it was cancelled, dismissed or `context` went meanwhile.
QCoro::Task<std::optional<HistoryBookmark>>
showHistoryBookmarkEditor(QWidget *context, LiveMapAsset asset,
                          std::optional<HistoryBookmark> existing, HistoryInstant time);
