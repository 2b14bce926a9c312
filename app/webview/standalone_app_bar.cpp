#include "app/webview/standalone_app_bar.h"

#include "app/widgets/cv_button.h"

#include <QHBoxLayout>
#include <QLabel>

StandaloneAppBar::StandaloneAppBar(std::function<void()> onBack, std::function<void()> onHome,
                                   QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(44);
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(8);
    m_back = new CVButton(QStringLiteral("Back"), std::move(onBack), this);
    m_back->setIconName(QStringLiteral("arrow_back"));
    m_back->setToolTip(QStringLiteral("Back"));
    layout->addWidget(m_back);
    m_title = new QLabel(QStringLiteral("Platform"), this);
    QFont font = m_title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    layout->addWidget(m_title, 1);
    if (onHome) {
        m_home = new CVButton(QStringLiteral("App home"), std::move(onHome), this);
        m_home->setIconName(QStringLiteral("home"));
        layout->addWidget(m_home);
    }
}

void StandaloneAppBar::setColour(const QColor &background, bool dark)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    setPalette(palette);
    m_title->setPalette(palette);
}
