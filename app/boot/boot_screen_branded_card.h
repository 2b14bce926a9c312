#pragma once

#include "app/boot/boot_screen_cards.h"

#include <QWidget>

#include <functional>

class BrandLogo;
class QAbstractButton;
class QBoxLayout;

// A branded card screen: the brand logo over a white card (the same in every
// theme) with a title, an optional message and detail, a primary button and
// an optional secondary text button, all on the brand gradient.
class BrandedCard : public QWidget
{
    Q_OBJECT
public:
    BrandedCard(const BootCard &card, std::function<void()> onPressed,
                std::function<void()> onSecondary, QWidget *parent = nullptr);

    QAbstractButton *primaryButton() const { return m_primary; }
    // Null when the card has no secondary action.
    QAbstractButton *secondaryButton() const { return m_secondary; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    BrandLogo *m_logo = nullptr;
    QAbstractButton *m_primary = nullptr;
    QAbstractButton *m_secondary = nullptr;
    QBoxLayout *m_layout = nullptr;
    int m_gapIndex = -1;
};
