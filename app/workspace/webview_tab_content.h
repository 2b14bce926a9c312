#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;
class WebviewShellState;
struct WebviewTab;

// The retained root of one tab's content: a web tab's page or a native tab's
// host, with the ended-session panel laid over it while the tab's web session
// has ended. It is built once per tab and kept while the tab is hidden or
// moves between panes and windows; the state deletes it when the record
// leaves the tab list.
class WebviewTabContent : public QWidget
{
    Q_OBJECT
public:
    // The tab's content, made on first use and stored in the record's
    // `content`; null when no record (open or retained-closed) has `tabId`.
    // A given `shown` is applied to new and existing content alike.
    static WebviewTabContent *build(WebviewShellState *state, const QString &tabId,
                                    std::optional<bool> shown = std::nullopt);

    WebviewTabContent(WebviewShellState *state, const QString &tabId, bool shown,
                      QWidget *parent = nullptr);
    ~WebviewTabContent() override;

    const QString &tabId() const { return m_tabId; }
    bool shown() const { return m_shown; }
    // Hidden content gives up the keyboard focus, and a page learns that it
    // is not visible.
    void setShown(bool shown);

    // The page or the native tab host.
    QWidget *body() const { return m_body; }
    // The panel over an ended session's tab; null while the session lives.
    QWidget *endedSessionPanel() const;

private:
    WebviewTab *record() const;
    void refresh();
    void showEndedSession(const std::optional<QString> &message);

    QPointer<WebviewShellState> m_state;
    QString m_tabId;
    bool m_shown = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_body = nullptr;
    QPointer<QWidget> m_endedPanel;
    std::optional<QString> m_endedMessage;
};
