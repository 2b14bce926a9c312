#include "app/tracker_bluetooth/ruptela_connection_banner.h"

#include "app/tracker_bluetooth/ruptela_session.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_theme_host.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const int kHorizontalPadding = 16;
const int kVerticalPadding = 8;
const qreal kIconSize = 22;
const int kIconGap = 10;
const int kChevronGap = 8;
const QColor kConnectedColour = QColor::fromRgba(0xFF1E8449);

// One tappable row: icon, the asset's name over the link's state, chevron.
class BannerRow : public QWidget
{
public:
    BannerRow(QPointer<RuptelaSession> session, std::function<void()> onTap)
        : m_session(std::move(session))
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("ruptela-session-banner"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const qreal lines = titleStyle().lineExtent() + CV::small(this).lineExtent();
        return {200, static_cast<int>(std::ceil(lines)) + 2 * kVerticalPadding + 1};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_session || !m_session->target())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), CV::cardColour(this));
        painter.fillRect(QRect(0, height() - 1, width(), 1), CV::border(this));

        const RuptelaConnectionState state = m_session->snapshot().state;
        const bool connected = state == RuptelaConnectionState::connected;
        const QRectF content = QRectF(rect()).adjusted(kHorizontalPadding, kVerticalPadding,
                                                       -kHorizontalPadding, -kVerticalPadding - 1);
        const QRectF icon(content.left(), content.center().y() - kIconSize / 2, kIconSize,
                          kIconSize);
        paintCVIcon(painter, icon,
                    connected ? QStringLiteral("bluetooth_connected") : QStringLiteral("bluetooth"),
                    connected ? kConnectedColour : CV::muted(this), kIconSize);
        const QRectF chevron(content.right() - kIconSize, icon.top(), kIconSize, kIconSize);
        paintCVIcon(painter, chevron, QStringLiteral("chevron_right"), CV::ink(this), kIconSize);

        const qreal textLeft = icon.right() + kIconGap;
        const qreal textWidth = std::max<qreal>(0, chevron.left() - kChevronGap - textLeft);
        const CVTextStyle title = titleStyle();
        const CVTextStyle small = CV::small(this);
        painter.setFont(title.font(font()));
        painter.setPen(title.colour);
        const QString label = painter.fontMetrics().elidedText(
            m_session->target()->label, Qt::ElideRight, static_cast<int>(textWidth));
        painter.drawText(QRectF(textLeft, content.top(), textWidth, title.lineExtent()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.setFont(small.font(font()));
        painter.setPen(small.colour);
        painter.drawText(
            QRectF(textLeft, content.top() + title.lineExtent(), textWidth, small.lineExtent()),
            Qt::AlignLeft | Qt::AlignVCenter, ruptelaBannerStateText(state));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_onTap)
            m_onTap();
    }

private:
    CVTextStyle titleStyle() const
    {
        CVTextStyle style = CV::body(this);
        style.weight = 600;
        return style;
    }

    QPointer<RuptelaSession> m_session;
    std::function<void()> m_onTap;
};

} // namespace

QString ruptelaBannerStateText(RuptelaConnectionState state)
{
    switch (state) {
    case RuptelaConnectionState::scanning:
        return QStringLiteral("Finding Bluetooth tracker…");
    case RuptelaConnectionState::connecting:
        return QStringLiteral("Bluetooth connecting…");
    case RuptelaConnectionState::discovering:
        return QStringLiteral("Reading Bluetooth tracker…");
    case RuptelaConnectionState::connected:
        return QStringLiteral("Bluetooth connected");
    case RuptelaConnectionState::disconnected:
        return QStringLiteral("Bluetooth disconnected · Tap to reconnect");
    case RuptelaConnectionState::unavailable:
        return QStringLiteral("Bluetooth unavailable · Tap to view");
    case RuptelaConnectionState::error:
        break;
    }
    return QStringLiteral("Bluetooth interrupted · Tap to reconnect");
}

RuptelaConnectionBanner::RuptelaConnectionBanner(RuptelaSession *session,
                                                 std::function<void()> onTap, QWidget *child,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar keeps the app's theme whatever the screen below does, and
    // paints no wallpaper of its own.
    m_bar = new CVThemeHost(new BannerRow(m_session, std::move(onTap)), false);
    layout->addWidget(m_bar);
    layout->addWidget(m_child, 1);
    if (m_session)
        m_session->addListener(this, &RuptelaConnectionBanner::follow);
    follow();
}

void RuptelaConnectionBanner::follow()
{
    m_bar->setVisible(m_session && m_session->target());
    m_bar->update();
    if (auto *host = qobject_cast<CVThemeHost *>(m_bar); host && host->child())
        host->child()->update();
}
