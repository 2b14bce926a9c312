#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

// A short message at the bottom of a messenger's area, with an optional action.
struct SnackBar
{
    QString message;
    // No action button when empty.
    QString actionLabel;
    std::function<void()> onAction;
    std::chrono::milliseconds duration = std::chrono::seconds(4);
};

// How snack bars look; the default is neutral: light text on a dark,
// slightly translucent surface.
struct SnackBarStyle
{
    QColor background {0x32, 0x32, 0x32, 0xF0};
    QColor foreground {0xF4, 0xF4, 0xF4};
    QColor action {0x90, 0xCA, 0xF9};
    qreal cornerRadius = 4;
    // The inherited font when unset.
    std::optional<QFont> font;
};

// Hosts a child widget (the content of a screen or window) and shows snack
// bars over it, one at a time in the order they were asked for. A snack bar
// hides after its duration, when its action is pressed (after the action has
// run), or on request; the next one then shows.
class SnackBarMessenger : public QWidget
{
    Q_OBJECT

public:
    explicit SnackBarMessenger(QWidget *parent = nullptr);
    ~SnackBarMessenger() override;

    // The nearest messenger at or above `widget`; null when there is none.
    static SnackBarMessenger *of(const QWidget *widget);

    // The content the snack bars show over; the messenger owns it and
    // deletes the one it replaces.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    void showSnackBar(SnackBar snackBar);
    void hideCurrentSnackBar();
    // Hides the current snack bar and drops the queued ones.
    void clearSnackBars();

    // The message of the snack bar on screen; empty when none is.
    QString currentMessage() const;
    int queuedCount() const { return int(m_queue.size()); }

    using QWidget::setStyle;
    void setStyle(const SnackBarStyle &style);
    const SnackBarStyle &snackBarStyle() const { return m_style; }

Q_SIGNALS:
    void snackBarShown(const QString &message);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void actionPressed(quint64 serial);
    void placeSnackBar();

    QPointer<QWidget> m_child;
    SnackBarStyle m_style;
    std::deque<SnackBar> m_queue;
    std::optional<SnackBar> m_current;
    // Tells the current snack bar from those before it, whose late clicks
    // must not hide it.
    quint64 m_currentSerial = 0;
    QPointer<QWidget> m_view;
    QTimer m_timer;
};
