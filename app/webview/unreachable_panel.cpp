#include "app/webview/unreachable_panel.h"

#include "app/branding/brand.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

UnreachablePanel::UnreachablePanel(std::function<void()> onRetry,
                                   std::function<void()> openOfflinePrestarts,
                                   std::function<void()> onAppHome, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebviewUnreachablePanel"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setFixedSize(48, 48);
    m_icon = icon;
    column->addWidget(icon, 0, Qt::AlignHCenter);
    CVTextStyle heading = CV::heading(this);
    heading.size = 20;
    m_title = heading.label(QStringLiteral("Can't reach ") + Brand::current().displayName, this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    m_message = CV::body(this).label(QString(), this);
    m_message->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_message);
    auto *retry = new CVButton(QStringLiteral("Try again"), std::move(onRetry), this);
    retry->setObjectName(QStringLiteral("retry"));
    column->addWidget(retry);
    if (openOfflinePrestarts) {
        auto *offline = new CVButton(QStringLiteral("Offline pre-starts"),
                                     std::move(openOfflinePrestarts), this);
        offline->setColour(CV::field(this));
        column->addWidget(offline);
    }
    if (onAppHome) {
        auto *home = new CVButton(QStringLiteral("App home"), std::move(onAppHome), this);
        home->setColour(CV::field(this));
        column->addWidget(home);
    }
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
}

void UnreachablePanel::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString UnreachablePanel::message() const
{
    return m_message->text();
}

void UnreachablePanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCVIcon(painter, QRectF(m_icon->geometry()), QStringLiteral("cloud_off"), CV::muted(this),
                48);
}
