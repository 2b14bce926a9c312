#pragma once

#include <QWidget>

#include <functional>

class CVButton;
class QLabel;

// The bar of a page shown on its own: back, the title and the way home, in
// the page's top colour.
class StandaloneAppBar : public QWidget
{
public:
    // Without `onHome` the bar has no way home.
    StandaloneAppBar(std::function<void()> onBack, std::function<void()> onHome, QWidget *parent);

    void setColour(const QColor &background, bool dark);

private:
    CVButton *m_back = nullptr;
    CVButton *m_home = nullptr;
    QLabel *m_title = nullptr;
};
