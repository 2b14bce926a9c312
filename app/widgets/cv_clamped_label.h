#pragma once

#include <QLabel>
#include <QStringList>

// Plain text wrapped to at most `lines` lines of the label's width, the
// last cut with an ellipsis when the text goes on. It asks exactly the
// height of the lines it shows, so a row of such labels never overlaps or
// clips them; text() keeps the whole text for the screen reader. Its
// colour comes from the palette (and so from a style sheet), as a
// QLabel's does.
class CVClampedLabel : public QLabel
{
    Q_OBJECT

public:
    CVClampedLabel(const QString &text, int lines, QWidget *parent = nullptr);

    // The lines shown at `width`.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_lines;
};
