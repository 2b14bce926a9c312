#include "app/map_preferences/native_preferences_sync_toolbar_slot.h"

#include "toolkit/widgets/scope.h"

#include <QEvent>
#include <QHBoxLayout>

NativePreferencesSyncToolbarSlot::NativePreferencesSyncToolbarSlot(
    NativePreferencesSyncIndicator::AccountSync *accountSync, std::optional<QString> accountLabel,
    QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_accountSync(accountSync)
    , m_accountLabel(std::move(accountLabel))
    , m_colour(std::move(colour))
{
    setObjectName(QStringLiteral("account-sync-slot"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    place();
}

QSize NativePreferencesSyncToolbarSlot::sizeHint() const
{
    if (!m_indicator || m_indicator->isHidden())
        return {0, 0};
    return m_indicator->sizeHint();
}

bool NativePreferencesSyncToolbarSlot::event(QEvent *event)
{
    // A slot moved under another toolbar looks for its scope again; so does
    // one shown again, since its screen may have moved (a workspace builds
    // a tab's screen before it places it in a window).
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        place();
    return QWidget::event(event);
}

bool NativePreferencesSyncToolbarSlot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_indicator
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        updateGeometry();
        Q_EMIT sizeChanged();
    }
    return QWidget::eventFilter(watched, event);
}

void NativePreferencesSyncToolbarSlot::place()
{
    auto *scope = findScope<NativePreferencesSyncIndicatorScope>(parentWidget());
    if (scope != m_scope) {
        disconnect(m_scopeConnection);
        m_scope = scope;
        if (scope)
            m_scopeConnection = connect(scope, &NativePreferencesSyncIndicatorScope::presentChanged,
                                        this, &NativePreferencesSyncToolbarSlot::place);
    }
    const bool wanted = m_accountSync && !(m_scope && m_scope->present());
    if (wanted == bool(m_indicator))
        return;
    if (wanted) {
        m_indicator
            = new NativePreferencesSyncIndicator(m_accountSync, m_accountLabel, m_colour, this);
        m_indicator->installEventFilter(this);
        layout()->addWidget(m_indicator);
    } else {
        // It hides as it goes, when it is no indicator any more.
        m_indicator->removeEventFilter(this);
        delete m_indicator;
    }
    updateGeometry();
    Q_EMIT sizeChanged();
}
