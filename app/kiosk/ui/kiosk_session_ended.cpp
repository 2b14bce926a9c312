#include "app/kiosk/ui/kiosk_session_ended.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget *kioskSessionEndedCard(std::function<void()> onClose, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("kiosk-session-ended"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CVIconView(QStringLiteral("lock"), CV::accent(scroll), 48, inner), 0,
                      Qt::AlignHCenter);
    column->addSpacing(18);
    QLabel *title = CV::heading(scroll).label(QStringLiteral("Session ended"), inner);
    title->setObjectName(QStringLiteral("status-title"));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(10);
    QLabel *body = CV::body(scroll).label(
        QStringLiteral("Sign in again to check this asset\u2019s live status."), inner);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    column->addSpacing(24);
    auto *close = new CVButton(QStringLiteral("Close"), std::move(onClose), inner);
    close->setIconName(QStringLiteral("close"));
    column->addWidget(close);
    auto *card = new CVCard(inner, page);
    card->setPadding(QMargins(24, 24, 24, 24));
    card->setMaximumWidth(480);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    scroll->setWidget(page);
    return scroll;
}
