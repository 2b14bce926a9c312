/*
 * Shows who is signed in on the kiosk, with a button that locks the screen, and hides itself when
 * nobody is. The content is not updated in place: a session change or a palette change runs
 * `rebuild`, which drops the old row and makes a new one from the session's current operator.
 */
#include "app/kiosk/ui/kiosk_signed_in_bar.h"

#include "app/kiosk/pin/kiosk_session.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_frost.h"
#include "app/widgets/cv_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

KioskSignedInBar::KioskSignedInBar(KioskSession *session, bool glass, QWidget *parent)
    : QWidget(parent)
    , m_session(session ? session : &KioskSession::current())
    , m_glass(glass)
{
    setObjectName(QStringLiteral("kiosk-signed-in-bar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_session->addListener(this, [this] { rebuild(); });
    rebuild();
}

QColor KioskSignedInBar::foreground() const
{
    return m_glass ? QColor(Qt::white) : CV::accent(this);
}

void KioskSignedInBar::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        // Deleted later because "Lock screen" may be what led here: its click locks the session,
        // the session tells this bar, and the button's handler is then still running. The pointer
        // is cleared before the early return below, so the next rebuild does not touch the old
        // row.
        m_content->deleteLater();
        m_content = nullptr;
    }
    const std::optional<KioskOperator> signedIn
        = m_session ? m_session->signedInOperator() : std::nullopt;
    setVisible(signedIn.has_value());
    if (!signedIn)
        return;
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new CVIconView(QStringLiteral("badge"), foreground(), 22, inner));
    auto *name = new QLabel(QStringLiteral("Signed in: %1").arg(signedIn->displayName), inner);
    name->setObjectName(QStringLiteral("kiosk-signed-in-name"));
    // Keeps a name that contains markup characters from being read as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont font = name->font();
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, foreground());
    name->setPalette(palette);
    row->addWidget(name, 1);
    const QPointer<KioskSession> session = m_session;
    auto *lock = new CVButton(
        QStringLiteral("Lock screen"),
        [session] {
            if (session)
                session->lock();
        },
        inner);
    lock->setObjectName(QStringLiteral("kiosk-lock-screen"));
    lock->setIconName(QStringLiteral("lock"));
    lock->setQuiet(true);
    row->addWidget(lock);
    m_content = new CVFrost(inner, this);
    m_row->addWidget(m_content);
}

void KioskSignedInBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_glass ? QColor(0, 0, 0, 102) : CV::withAlpha(CV::brand(), 0.08));
}

void KioskSignedInBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Queued so that the children are not replaced while the palette change is still being
    // delivered. A bar hidden for want of an operator has no row to recolour and gets a new one at
    // the next sign-in.
    if (event->type() == QEvent::PaletteChange && isVisible())
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
}
