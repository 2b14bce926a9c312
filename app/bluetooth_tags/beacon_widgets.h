#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>

class QBoxLayout;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;

// The small pieces the tag views are made of. Platform text is always shown
// as plain text.
namespace beaconWidgets {

QLabel *text(QWidget *parent, const QString &name, const QString &text, bool small = false);
// A semi-bold line, after an accent icon when one is named.
QWidget *heading(QWidget *parent, const QString &text, const QString &icon = {});
// A Material icon of `size` pixels in `colour`, for the device pixel ratio
// of `context`.
QPixmap iconPixmap(const QWidget *context, const QString &name, const QColor &colour,
                   int size = 18);
QLabel *icon(QWidget *parent, const QString &name, const QColor &colour, int size = 18);
QPushButton *button(QWidget *parent, const QString &name, const QString &text,
                    const QString &iconName = {});
// A thin bar for work whose length is unknown.
QProgressBar *progress(QWidget *parent);
// Takes everything out of the layout, nested layouts included, and deletes
// it once control returns to the event loop.
void clear(QLayout *layout);

} // namespace beaconWidgets

// A row that takes clicks while enabled, tinted with the theme's accent
// while selected.
class BeaconRow : public QFrame
{
    Q_OBJECT

public:
    explicit BeaconRow(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    void setClickable(bool clickable);
    bool clickable() const { return m_clickable; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    bool m_clickable = false;
};
