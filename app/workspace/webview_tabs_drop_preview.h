#pragma once

#include <QColor>
#include <QWidget>

namespace detail {

// Tints the strip and marks the insertion point while a drop is previewed.
class WebviewTabsDropPreview : public QWidget
{
public:
    explicit WebviewTabsDropPreview(QWidget *parent);

    void showAt(qreal markerX, const QColor &primary, bool integrated);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_markerX = 4;
    QColor m_primary;
    bool m_integrated = false;
};

} // namespace detail
