#include "app/webview/unreachable_panel.h"

#include "app/branding/brand.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

bool hasAny(const QString &code, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (code.contains(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

const QString UnreachablePanel::kOfflineText
    = QStringLiteral("Synced pre-starts work offline where supported. Reconnect for assets marked "
                     "\"Connection required\".");

UnreachableText unreachableTextFor(const QString &errorText, const QString &brandName)
{
    const QString code = errorText.trimmed();
    if (!code.startsWith(QLatin1String("net::ERR_")))
        return {errorText, std::nullopt};
    QString message;
    if (hasAny(code,
               {"INTERNET_DISCONNECTED", "NETWORK_CHANGED", "NAME_NOT_RESOLVED",
                "NAME_RESOLUTION_FAILED", "NETWORK_ACCESS_DENIED"}))
        message = QStringLiteral("This computer seems to be offline. Check your internet "
                                 "connection and try again.");
    else if (hasAny(code, {"TIMED_OUT"}))
        message = QStringLiteral("%1 took too long to answer. Check your connection and try "
                                 "again.")
                      .arg(brandName);
    else if (hasAny(code, {"CERT_", "SSL_"}))
        message = QStringLiteral("The connection to %1 could not be verified as secure, so the "
                                 "page was not opened.")
                      .arg(brandName);
    else if (hasAny(code, {"CONNECTION_", "ADDRESS_UNREACHABLE", "EMPTY_RESPONSE"}))
        message = QStringLiteral("%1 cannot be reached right now. Check your connection and try "
                                 "again.")
                      .arg(brandName);
    else
        message = QStringLiteral("This page could not be loaded. Check your connection and try "
                                 "again.");
    return {message, code};
}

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
    auto *offline = CV::body(this).label(kOfflineText, this);
    offline->setObjectName(QStringLiteral("offline"));
    offline->setAlignment(Qt::AlignHCenter);
    offline->setWordWrap(true);
    column->addWidget(offline);
    if (openOfflinePrestarts) {
        auto *prestarts
            = new CVButton(QStringLiteral("Pre-starts"), std::move(openOfflinePrestarts), this);
        prestarts->setObjectName(QStringLiteral("prestarts"));
        prestarts->setIconName(QStringLiteral("checklist"));
        prestarts->setColour(CV::field(this));
        column->addWidget(prestarts);
    }
    auto *retry = new CVButton(QStringLiteral("Try again"), std::move(onRetry), this);
    retry->setObjectName(QStringLiteral("retry"));
    retry->setIconName(QStringLiteral("refresh"));
    column->addWidget(retry);
    if (onAppHome) {
        auto *home = new CVButton(QStringLiteral("Back to home"), std::move(onAppHome), this);
        home->setObjectName(QStringLiteral("home"));
        home->setIconName(QStringLiteral("arrow_back"));
        home->setColour(CV::field(this));
        column->addWidget(home);
    }
    CVTextStyle detail = CV::small(this);
    detail.size = 11;
    m_message = detail.label(QString(), this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    m_detail = detail.label(QString(), this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setAlignment(Qt::AlignHCenter);
    m_detail->setVisible(false);
    column->addWidget(m_detail);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(column, 4);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
}

void UnreachablePanel::setMessage(const QString &errorText)
{
    const UnreachableText text = unreachableTextFor(errorText, Brand::current().displayName);
    m_message->setText(text.message);
    m_detail->setText(text.detail.value_or(QString()));
    m_detail->setVisible(text.detail.has_value());
}

QString UnreachablePanel::message() const
{
    return m_message->text();
}

QString UnreachablePanel::detail() const
{
    return m_detail->text();
}

void UnreachablePanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCVIcon(painter, QRectF(m_icon->geometry()), QStringLiteral("cloud_off"), CV::muted(this),
                48);
}
