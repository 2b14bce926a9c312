#include "toolkit/widgets/snack_bar_messenger.h"

#include "toolkit/widgets/scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int Margin = 16;
constexpr int MaxWidth = 600;

QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The snack bar on screen: its message and its action button, on a rounded
// surface.
class SnackBarView : public QWidget
{
public:
    SnackBarView(const SnackBar &snackBar, const SnackBarStyle &style, QWidget *parent)
        : QWidget(parent)
        , m_message(new QLabel(snackBar.message, this))
    {
        setObjectName(QStringLiteral("snackBar"));
        m_message->setObjectName(QStringLiteral("snackBarMessage"));
        m_message->setWordWrap(true);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 6, 8, 6);
        layout->setSpacing(8);
        layout->addWidget(m_message, 1);
        if (!snackBar.actionLabel.isEmpty()) {
            m_action = new QPushButton(snackBar.actionLabel, this);
            m_action->setObjectName(QStringLiteral("snackBarAction"));
            m_action->setFlat(true);
            m_action->setCursor(Qt::PointingHandCursor);
            layout->addWidget(m_action);
        } else {
            layout->addSpacing(8);
        }
        // The messenger decides the size; the layout only lays out within it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        applyStyle(style);
    }

    QPushButton *action() const { return m_action; }

    void applyStyle(const SnackBarStyle &style)
    {
        m_style = style;
        setFont(style.font.value_or(QFont()));
        m_message->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 8px 0; }")
                                     .arg(cssColor(style.foreground)));
        if (m_action) {
            m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: "
                                                   "transparent; border: none; padding: 8px; "
                                                   "font-weight: 600; }")
                                        .arg(cssColor(style.action)));
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_style.background);
        painter.drawRoundedRect(rect(), m_style.cornerRadius, m_style.cornerRadius);
    }

private:
    QLabel *m_message;
    QPushButton *m_action = nullptr;
    SnackBarStyle m_style;
};

} // namespace

SnackBarMessenger::SnackBarMessenger(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarMessenger::hideCurrentSnackBar);
}

SnackBarMessenger::~SnackBarMessenger() = default;

SnackBarMessenger *SnackBarMessenger::of(const QWidget *widget)
{
    return findScope<SnackBarMessenger>(widget);
}

void SnackBarMessenger::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
    if (m_view)
        m_view->raise();
}

void SnackBarMessenger::showSnackBar(SnackBar snackBar)
{
    m_queue.push_back(std::move(snackBar));
    showNext();
}

void SnackBarMessenger::hideCurrentSnackBar()
{
    if (!m_current)
        return;
    m_timer.stop();
    m_current.reset();
    // The view may be the sender of the click that hides it.
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    showNext();
}

void SnackBarMessenger::clearSnackBars()
{
    m_queue.clear();
    hideCurrentSnackBar();
}

QString SnackBarMessenger::currentMessage() const
{
    return m_current ? m_current->message : QString();
}

void SnackBarMessenger::setStyle(const SnackBarStyle &style)
{
    m_style = style;
    if (auto *view = static_cast<SnackBarView *>(m_view.data()))
        view->applyStyle(style);
    placeSnackBar();
}

void SnackBarMessenger::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSnackBar();
}

bool SnackBarMessenger::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::LayoutRequest)
        placeSnackBar();
    return QWidget::eventFilter(watched, event);
}

void SnackBarMessenger::showNext()
{
    if (m_current || m_queue.empty())
        return;
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    const quint64 serial = ++m_currentSerial;

    auto *view = new SnackBarView(*m_current, m_style, this);
    if (QPushButton *action = view->action())
        connect(action, &QPushButton::clicked, this, [this, serial] { actionPressed(serial); });
    view->installEventFilter(this);
    m_view = view;
    placeSnackBar();
    view->show();
    view->raise();
    m_timer.start(m_current->duration);
    Q_EMIT snackBarShown(m_current->message);
}

void SnackBarMessenger::actionPressed(quint64 serial)
{
    if (!m_current || serial != m_currentSerial)
        return;
    // The action may show, hide or clear snack bars, or destroy us.
    const std::function<void()> onAction = m_current->onAction;
    const QPointer<SnackBarMessenger> self(this);
    if (onAction)
        onAction();
    if (self && m_current && serial == m_currentSerial)
        hideCurrentSnackBar();
}

void SnackBarMessenger::placeSnackBar()
{
    if (!m_view)
        return;
    const int available = std::max(0, width() - 2 * Margin);
    const int snackWidth = std::min(available, MaxWidth);
    const int snackHeight = m_view->hasHeightForWidth() ? m_view->heightForWidth(snackWidth)
                                                        : m_view->sizeHint().height();
    m_view->setGeometry((width() - snackWidth) / 2, height() - Margin - snackHeight, snackWidth,
                        snackHeight);
}
