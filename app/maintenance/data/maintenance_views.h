#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/maintenance_texts.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class QPainter;

// The maintenance screens' signal colours: a problem or an overdue service,
// a service done or in good time, one coming due.
inline const QColor kMaintenanceRed(0xFFC0392B);
inline const QColor kMaintenanceGreen(0xFF1E8449);
inline const QColor kMaintenanceAmber(0xFFB9770E);

// The small views every maintenance screen shares. They paint with the CV
// tokens of the nearest theme scope, so a change of theme repaints them.

// The accent of maintenance texts: the brand's link colour on paper in the
// light theme, its accent mixed 55 % towards white otherwise.
QColor maintenanceAccent(const QWidget *context);

// Gives `widget`'s text `colour` through its palette.
void setMaintenanceTextColour(QWidget *widget, const QColor &colour);

// A Material icon, `size` logical pixels square, as a button's icon.
QIcon maintenanceIcon(const QString &name, const QColor &colour, int size = 20);

// The style sheet of a maintenance push button: filled in the brand colour
// with its readable text, or outlined in the border colour.
QString maintenanceButtonSheet(const QWidget *context, bool filled);

// The centred progress indicator of loading areas, in the accent.
QWidget *maintenanceSpinner(QWidget *parent);

// A list's footer (see MaintenanceListFooter): its height, its "Load more"
// button within it (empty when it shows none), and its paint.
int maintenanceListFooterHeight(const MaintenanceListFooter &footer);
QRect maintenanceLoadMoreRect(const QRect &area, const MaintenanceListFooter &footer);
void paintMaintenanceListFooter(QPainter &painter, const QWidget *context, const QRect &area,
                                const MaintenanceListFooter &footer);
// The 2-pixel bar across the top of a list while a first page loads over
// the rows shown.
void paintMaintenanceLoadingBar(QPainter &painter, int width);

// Where each list a view has shown was scrolled to, by the list's key (its
// section, search and quick filter): a list shown again comes back where
// it was left, a new one starts at the top.
class MaintenanceScrollPositions
{
public:
    // Notes where `area` stands for the list it showed under `from` and
    // moves it to where the one under `to` was left; nothing for one key.
    // Call it once the new list is laid out.
    void change(QAbstractScrollArea &area, const QString &from, QPoint at, const QString &to);

private:
    QHash<QString, QPoint> m_positions;
};

// Gives `root` the maintenance theme: in the dark and glass themes the
// palette's highlight becomes the accent (its text readable on it) and the
// error colour the red tone mixed 55 % towards white; the light theme is
// left as it is. Follows theme changes.
void applyMaintenanceTheme(QWidget *root);

// A status pill: tinted by the status's tone, its text readable on it.
class MaintenanceStatus : public QWidget
{
    Q_OBJECT
public:
    explicit MaintenanceStatus(QString status, QWidget *parent = nullptr);
    QSize sizeHint() const override;

    // Paints the pill of `status` at `topLeft`; its size.
    static QSizeF paint(QPainter &painter, const QWidget *context, QPointF topLeft,
                        const QString &status);
    static QSizeF measure(const QWidget *context, const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
};

// The centred state of an empty or failed area: icon, title, message and
// an optional "Try again".
class MaintenanceEmpty : public QWidget
{
    Q_OBJECT
public:
    MaintenanceEmpty(QString title, QString message, QString icon, std::function<void()> retry = {},
                     QString retryLabel = QStringLiteral("Try again"), QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_message;
    QString m_icon;
};

// A titled card around one child.
class MaintenanceBlock : public QWidget
{
    Q_OBJECT
public:
    MaintenanceBlock(const QString &title, QWidget *child, QWidget *parent = nullptr);

    void setTitle(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title = nullptr;
};

// Label and value rows, values right-aligned; entries without text are left
// out.
class MaintenanceFacts : public QWidget
{
    Q_OBJECT
public:
    explicit MaintenanceFacts(QList<QPair<QString, MaintenanceValue>> facts,
                              QWidget *parent = nullptr);
};

// The due pill of a service notification.
class MaintenanceServiceDue : public QWidget
{
    Q_OBJECT
public:
    explicit MaintenanceServiceDue(const MaintenanceRecord &notification,
                                   QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_summary;
    MaintenanceTone m_tone = MaintenanceTone::neutral;
    QString m_icon;
};
