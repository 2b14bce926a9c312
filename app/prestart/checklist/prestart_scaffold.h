#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// The page frame of the pre-start screens: an optional app bar on top, an
// optional bottom bar, the body between them, on a background colour (the
// theme's surface unless given).
class PrestartScaffold : public QWidget
{
    Q_OBJECT

public:
    PrestartScaffold(QWidget *body, QWidget *appBar = nullptr,
                     std::optional<QColor> background = std::nullopt, QWidget *bottomBar = nullptr,
                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_background;
};
