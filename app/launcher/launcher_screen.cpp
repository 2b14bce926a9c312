#include "app/launcher/launcher_screen.h"

#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 600;
constexpr int kSideGap = 22;
constexpr int kLogoHeight = 76;
constexpr int kGridGap = 12;

// In the light theme without glass the home lies on the brand gradient, and
// what is drawn straight on the page is white.
bool onBrandGround(const QWidget *context)
{
    return !CV::glassIsRenderable(context) && CV::of(context) == CVTheme::light;
}

QColor groundColour(const QWidget *context)
{
    return onBrandGround(context) ? QColor(Qt::white) : CV::ink(context);
}

QFont pixelFont(int size, int weight)
{
    QFont font;
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// A text button drawn straight on the page: an icon and a label in the
// ground colour.
class GroundButton : public QAbstractButton
{
public:
    GroundButton(const QString &icon, const QString &label, std::function<void()> action,
                 QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(pixelFont(15, 600));
        return {metrics.horizontalAdvance(text()) + 48, 48};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = groundColour(this);
        colour.setAlphaF(0.92);
        if (underMouse() || hasFocus()) {
            QColor hover = colour;
            hover.setAlphaF(0.10);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 10, 10);
        }
        const QFontMetrics metrics(pixelFont(15, 600));
        const int width = 28 + metrics.horizontalAdvance(text());
        const int left = (this->width() - width) / 2;
        paintCVIcon(painter, QRectF(left, (height() - 20) / 2.0, 20, 20), m_icon, colour, 20);
        painter.setFont(pixelFont(15, 600));
        painter.setPen(colour);
        painter.drawText(QRect(left + 28, 0, width - 28, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    QString m_icon;
};

// The inside of a home card: icon and chevron, title, subtitle.
class OptionContent : public QWidget
{
public:
    OptionContent(const QString &icon, const QString &title, const QString &subtitle,
                  QWidget *parent = nullptr)
        : QWidget(parent)
        , m_icon(icon)
        , m_title(title)
        , m_subtitle(subtitle)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(sizeHint().height());
    }

    QSize sizeHint() const override { return {240, 28 + 14 + 24 + 4 + 36}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool glass = CV::glassIsRenderable(this);
        const QColor iconColour = glass     ? QColor(Qt::white)
            : onBrandGround(parentWidget()) ? CV::brand()
                                            : CV::accent(this);
        QColor quiet = glass ? QColor(Qt::white) : CV::muted(this);
        if (glass)
            quiet.setAlphaF(0.92);
        paintCVIcon(painter, QRectF(0, 0, 28, 28), m_icon, iconColour, 28);
        paintCVIcon(painter, QRectF(width() - 20, 4, 20, 20), QStringLiteral("chevron_right"),
                    quiet, 20);
        painter.setFont(pixelFont(18, 700));
        painter.setPen(glass ? QColor(Qt::white) : CV::ink(this));
        painter.drawText(QRect(0, 42, width(), 24), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        QFont subtitleFont = pixelFont(13, 400);
        painter.setFont(subtitleFont);
        painter.setPen(quiet);
        painter.drawText(QRect(0, 70, width(), height() - 70), Qt::AlignLeft | Qt::TextWordWrap,
                         m_subtitle);
    }

private:
    QString m_icon;
    QString m_title;
    QString m_subtitle;
};

CVCard *optionCard(const QString &icon, const QString &title, const QString &subtitle,
                   std::function<void()> action)
{
    auto *card = new CVCard(new OptionContent(icon, title, subtitle));
    card->setAccessibleName(title);
    card->setOnTap(std::move(action));
    return card;
}

QGridLayout *optionGrid(const QList<CVCard *> &cards)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kGridGap);
    for (int i = 0; i < cards.size(); ++i) {
        const bool lastAlone = i == cards.size() - 1 && cards.size() % 2 == 1;
        grid->addWidget(cards[i], i / 2, i % 2, 1, lastAlone ? 2 : 1);
    }
    return grid;
}

QWidget *hairline(QWidget *parent)
{
    class Line : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            QColor colour = Qt::white;
            colour.setAlphaF(0.18);
            painter.fillRect(rect(), onBrandGround(this) ? colour : CV::border(this));
        }
    };
    auto *line = new Line(parent);
    line->setFixedHeight(1);
    return line;
}

// A line on the page in the ground colour: a cloud-off icon and its text.
class GroundNotice : public QWidget
{
public:
    GroundNotice(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setAccessibleName(text);
        setFixedHeight(24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = groundColour(this);
        paintCVIcon(painter, QRectF(0, 2, 20, 20), QStringLiteral("cloud_off"), colour, 20);
        painter.setFont(pixelFont(14, 500));
        painter.setPen(colour);
        painter.drawText(rect().adjusted(28, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

LauncherScreen::LauncherScreen(LauncherActions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("LauncherScreen"));
    auto *column = new QWidget(this);
    column->setMaximumWidth(kContentWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(kSideGap, 0, kSideGap, 10);
    layout->setSpacing(0);

    auto *logo
        = new BrandLogo(Brand::current().logoAsset, QSize(kContentWidth, kLogoHeight), column);
    logo->setFixedHeight(kLogoHeight);
    layout->addStretch(2);
    layout->addSpacing(24);
    layout->addWidget(logo);
    layout->addSpacing(24);
    layout->addStretch(1);

    m_offlineNotice = new GroundNotice(
        QStringLiteral("You're offline. Platform pages open again once the connection is back."),
        column);
    m_offlineNotice->hide();
    layout->addWidget(m_offlineNotice);
    layout->addSpacing(kGridGap);

    m_resumeButton = new GroundButton(
        QStringLiteral("tab"), QStringLiteral("Resume web tabs"),
        [this] {
            if (m_resume)
                m_resume();
        },
        column);
    m_resumeButton->hide();
    layout->addWidget(m_resumeButton, 0, Qt::AlignHCenter);
    layout->addSpacing(kGridGap);

    const QString brandName = Brand::current().displayName;
    layout->addLayout(optionGrid({
        optionCard(QStringLiteral("speed"), QStringLiteral("Dashboard"),
                   QStringLiteral("Fleet status and alerts"), m_actions.dashboard),
        optionCard(QStringLiteral("apps"), brandName + QStringLiteral(" Apps"),
                   QStringLiteral("All platform apps and tools"), m_actions.apps),
    }));
    layout->addSpacing(kGridGap);
    layout->addLayout(optionGrid({
        optionCard(QStringLiteral("settings_input_antenna"), QStringLiteral("Install tracker"),
                   QStringLiteral("Set up and test a tracker"), m_actions.installTracker),
    }));
    layout->addStretch(2);

    layout->addWidget(new GroundButton(QStringLiteral("person_outline"),
                                       QStringLiteral("My profile"), m_actions.profile, column));
    layout->addSpacing(6);
    layout->addWidget(hairline(column));
    layout->addSpacing(6);
    layout->addWidget(new GroundButton(QStringLiteral("logout"), QStringLiteral("Log out"),
                                       m_actions.logOut, column));

    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
}

void LauncherScreen::setResumeAction(std::function<void()> resume)
{
    m_resume = std::move(resume);
    m_resumeButton->setVisible(bool(m_resume));
}

void LauncherScreen::setOffline(bool offline)
{
    m_offlineNotice->setVisible(offline);
}

bool LauncherScreen::showsOffline() const
{
    return m_offlineNotice->isVisibleTo(this);
}

void LauncherScreen::paintEvent(QPaintEvent *)
{
    if (CV::glassIsRenderable(this))
        return;
    QPainter painter(this);
    if (CV::of(this) == CVTheme::light)
        painter.fillRect(rect(), CV::gradient().across(rect()));
    else
        painter.fillRect(rect(), CV::surface(this));
}

namespace {

QString logoutMessage(int pendingCount)
{
    if (pendingCount == 0) {
        return QStringLiteral("You will need to sign in again to use %1 on this device.")
            .arg(Brand::current().displayName);
    }
    if (pendingCount == 1) {
        return QStringLiteral(
            "One completed pre-start is still saved on this device and has not uploaded yet. It "
            "stays on the device and will upload once there is signal, but nobody can see it "
            "until then.");
    }
    return QStringLiteral(
               "%1 completed pre-starts are still saved on this device and have not uploaded "
               "yet. They stay on the device and will upload once there is signal, but nobody "
               "can see them until then.")
        .arg(pendingCount);
}

} // namespace

QCoro::Task<bool> confirmLogout(QWidget *context, int pendingCount)
{
    return showCVConfirmDialog(context,
                               {
                                   .title = QStringLiteral("Log out?"),
                                   .message = logoutMessage(pendingCount),
                                   .confirmLabel = pendingCount == 0
                                       ? QStringLiteral("Log out")
                                       : QStringLiteral("Log out anyway"),
                               });
}
