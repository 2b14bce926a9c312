#pragma once

#include "app/platform_data/tagged_tool.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

// The four-bar signal badge of a sighting. The lit bars are green, teal,
// amber or red by their count, grey when muted or when the sighting is no
// longer recent; it takes no input.
class BeaconSignal : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        int bars = 0;
        bool muted = false;
        // Left to right.
        QList<QColor> colours;
    };

    // `bars`: a count to show instead of the reading's effective bars.
    BeaconSignal(const ToolReader &reader, bool muted, bool onDark,
                 std::optional<int> bars = std::nullopt, QWidget *parent = nullptr);

    // What the badge draws at `now`; `unlit` is the colour of an unlit bar
    // on the theme's surface.
    static Look look(const ToolReader &reader, bool muted, bool onDark, std::optional<int> bars,
                     const QColor &unlit, const QDateTime &now);
    // Draws the badge in the 17 x 13 box at `origin`.
    static void paint(QPainter &painter, const QPointF &origin, const Look &look);

    QSize sizeHint() const override { return {17, 13}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ToolReader m_reader;
    bool m_muted = false;
    bool m_onDark = false;
    std::optional<int> m_bars;
};
