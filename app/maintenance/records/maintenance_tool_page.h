#pragma once

#include "app/maintenance/data/maintenance_screens.h"

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

// A full page the workspace pushes over itself for one of its tools. While
// it is shown its close guard and update readiness belong to the tab, and
// the tab's back step asks the page to close.
class MaintenanceToolPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Whether the tab may close now; may ask the user.
    virtual QCoro::Task<bool> confirmClose() = 0;
    // Whether the tab can be left alone for an update.
    virtual bool canPrepareUpdate() const = 0;
    // Closes the page as its back control does (it may refuse or ask).
    virtual QCoro::Task<void> requestClose() = 0;
    // The tab's back step while a dialog is open over the page: the dialog
    // is asked to close, as Escape asks it.
    virtual void dismissOver();

protected:
    // The theme's surface behind the page.
    void paintEvent(QPaintEvent *event) override;

    // Replaces the page's content by a new, empty one, and answers its
    // column; showContent() shows it once filled. The old content leaves
    // the page at once (a search for a control finds the new one) and is
    // deleted later, as a click on it may still be running.
    QVBoxLayout *replaceContent();
    void showContent();

    QWidget *m_content = nullptr;

private:
    QVBoxLayout *m_body = nullptr;

Q_SIGNALS:
    // The page is to go, with the work order to show then, if any.
    void finished(std::optional<QString> order);
};

// Pushes `page` (made under the navigator above `context`, which takes it
// over) as a route of that navigator, registers its guard, readiness and
// back step with the tab through `screen`, and ends with the work order the
// page finished with once it is gone. Without a navigator the page is
// deleted and nothing is shown.
QCoro::Task<std::optional<QString>> showMaintenanceToolPage(MaintenanceToolPage *page,
                                                            QString routeName,
                                                            MaintenanceScreenContext screen);

// The maintenance-themed small pieces of the tool pages: a plain text
// label, a button with its key, and the thin top bar with a back control,
// a title and actions.
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
QLabel *maintenanceToolLabel(const QString &text, QWidget *parent, qreal size = 13,
                             int weight = 400, bool muted = false);
QPushButton *maintenanceToolButton(const QString &label, const QString &key, bool filled,
                                   bool enabled, QWidget *parent);
// A flat icon button of a top bar, with its tooltip and key.
QToolButton *maintenanceToolIcon(const QString &icon, const QString &tooltip, const QString &key,
                                 bool enabled, QWidget *parent);
// A label in the tools' red, for what failed.
QLabel *maintenanceToolError(const QString &text, QWidget *parent);
// The thin bar that runs while a tool page loads or writes.
QProgressBar *maintenanceToolProgress(QWidget *parent);
// Scrolls `content` vertically over the page's own surface.
QScrollArea *maintenanceToolScroller(QWidget *content, QWidget *parent);
QWidget *maintenanceToolBar(const QString &title, QWidget *back, QList<QWidget *> actions,
                            QWidget *parent);
// `widgets` side by side from the left, spaced as the tool pages space them.
QWidget *maintenanceToolRow(QList<QWidget *> widgets, QWidget *parent);
// A question with "Cancel" and a confirming button; true to go on, false
// when dismissed.
QCoro::Task<bool> askMaintenanceTool(QWidget *context, QString title, QStringList lines,
                                     QString confirm, QString confirmKey = {},
                                     QString cancel = QStringLiteral("Cancel"));
