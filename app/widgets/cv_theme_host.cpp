#include "app/widgets/cv_theme_host.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_backdrop_p.h"
#include "app/widgets/cv_child_p.h"

#include <QApplication>
#include <QInputEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Reports presses inside any theme host to CVPointerActivity, watching the
// whole application once rather than every widget of every host. A press that
// bubbles from child to parent is one press.
class PressWatcher : public QObject
{
public:
    static void ensureInstalled()
    {
        static auto *watcher = new PressWatcher(qApp);
        Q_UNUSED(watcher);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !insideHost(widget))
            return false;
        const auto *input = static_cast<QInputEvent *>(event);
        if (input->timestamp() == m_lastTimestamp && type == m_lastType)
            return false;
        m_lastTimestamp = input->timestamp();
        m_lastType = type;
        Q_EMIT CVPointerActivity::instance().pressed();
        return false;
    }

private:
    explicit PressWatcher(QObject *parent)
        : QObject(parent)
    {
        qApp->installEventFilter(this);
    }

    static bool insideHost(const QWidget *widget)
    {
        for (; widget; widget = widget->parentWidget()) {
            if (qobject_cast<const CVThemeHost *>(widget))
                return true;
        }
        return false;
    }

    quint64 m_lastTimestamp = 0;
    QEvent::Type m_lastType = QEvent::None;
};

// The application's own palette follows the theme the user chose, so that
// what no theme host holds reads in it too: the host's menus, dialogs, and
// scroll bars under a style sheet (which takes the application's palette,
// not its parent's). Without a choice the desktop's palette stays.
class ApplicationPalette : public QObject
{
public:
    static void ensureInstalled()
    {
        static auto *palette = new ApplicationPalette(qApp);
        Q_UNUSED(palette);
    }

private:
    explicit ApplicationPalette(QObject *parent)
        : QObject(parent)
        , m_desktop(QApplication::palette())
    {
        connect(&platformTheme(), &ChangeNotifier::changed, this, &ApplicationPalette::apply);
        apply();
    }

    void apply()
    {
        const std::optional<CVTheme> chosen = platformTheme().value();
        const QPalette wanted = chosen ? CV::materialTheme(*chosen, false).palette() : m_desktop;
        if (wanted != QApplication::palette())
            QApplication::setPalette(wanted);
    }

    QPalette m_desktop;
};

} // namespace

CVThemeHost::CVThemeHost(QWidget *child, bool paintsWallpaper, QWidget *parent)
    : QWidget(parent)
    , m_paintsWallpaper(paintsWallpaper)
    , m_scope(CVThemeScope::attach(this, {}))
{
    detail::layOutSingleChild(this);
    setChild(child);
    PressWatcher::ensureInstalled();
    ApplicationPalette::ensureInstalled();
    connect(&platformTheme(), &ChangeNotifier::changed, this, &CVThemeHost::rebuild);
    connect(&platformWallpaper(), &ChangeNotifier::changed, this, &CVThemeHost::rebuild);
    followEnclosingScope();
    rebuild();
}

void CVThemeHost::setChild(QWidget *child)
{
    detail::replaceChild(this, m_child, child);
}

void CVThemeHost::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void CVThemeHost::paintEvent(QPaintEvent *)
{
    if (!m_paintingWallpaper)
        return;
    QPainter painter(this);
    if (m_cornerRadius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(shape);
    }
    detail::paintWallpaperLayer(painter, rect(), platformWallpaper().value().value_or(QString()));
}

bool CVThemeHost::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        followEnclosingScope();
        rebuild();
    }
    return QWidget::event(event);
}

void CVThemeHost::followEnclosingScope()
{
    CVThemeScope *enclosing = parentWidget() ? CVThemeScope::of(parentWidget()) : nullptr;
    if (enclosing == m_enclosing)
        return;
    disconnect(m_enclosingConnection);
    m_enclosing = enclosing;
    if (enclosing)
        m_enclosingConnection
            = connect(enclosing, &CVThemeScope::changed, this, &CVThemeHost::rebuild);
}

void CVThemeHost::rebuild()
{
    const bool inheritedPainted = m_enclosing && m_enclosing->wallpaperPainted();
    const CVTheme theme = chosenTheme();
    const bool glass = theme == CVTheme::glass && platformWallpaper().value().has_value();
    m_paintingWallpaper = glass && m_paintsWallpaper && !inheritedPainted;

    setPalette(CV::materialTheme(theme, glass).palette());
    m_scope->setData({theme, glass, true, glass && (inheritedPainted || m_paintingWallpaper)});
    // Widgets that read the tokens or the wallpaper while painting depend on
    // more than the palette: a new wallpaper file alone must repaint them.
    for (QWidget *widget : findChildren<QWidget *>())
        widget->update();
    update();
}
