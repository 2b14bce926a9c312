#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

// Where each line of a text starts and ends when it is wrapped at one width:
// the text's lines ("\n") broken at word boundaries (anywhere when a word is
// too long), every line the same height, 1.6 times the font's. A plain value,
// worked out on any thread.
struct NativeAccountTextLayout
{
    static constexpr qreal kLineSpacing = 1.6;

    struct Line
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // How far a layout on a worker has come, and the word that it is no
    // longer wanted.
    struct Progress
    {
        std::atomic<qsizetype> done {0};
        std::atomic<bool> cancelled {false};
    };

    int width = 0;
    QFont font;
    qreal lineHeight = 0;
    qreal ascent = 0;
    QList<Line> lines;

    qreal height() const { return lineHeight * qreal(lines.size()); }

    // Nothing once `progress` was cancelled; `progress->done` counts the
    // characters laid out.
    static std::optional<NativeAccountTextLayout> lay(const QString &text, const QFont &font,
                                                      int width, Progress *progress = nullptr);
};

// A document's readable text on the account's document screen, selectable
// with the mouse (Ctrl+A selects all of it, Ctrl+C and the context menu copy
// the selection). A history of months runs to megabytes, which no label
// lays out within a frame: the lines are found on a worker for each width,
// showing how far it has come meanwhile, and only the lines in view are
// painted.
class NativeAccountDocumentText : public QWidget
{
    Q_OBJECT

public:
    explicit NativeAccountDocumentText(QString text, QWidget *parent = nullptr);
    ~NativeAccountDocumentText() override;

    const QString &text() const { return m_text; }
    // The lines are known for the width and font the widget has.
    bool laidOut() const;
    const std::optional<NativeAccountTextLayout> &layout() const { return m_layout; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void laidOutChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void relayout();
    void startLayout();
    QCoro::Task<void> layOut(std::shared_ptr<NativeAccountTextLayout::Progress> progress,
                             quint64 generation);
    void cancelLayout();
    // The text offset under `point`.
    qsizetype offsetAt(QPointF point) const;
    void paintLine(QPainter &painter, const NativeAccountTextLayout::Line &line, qreal top) const;

    QString m_text;
    std::optional<NativeAccountTextLayout> m_layout;
    // The layout under way, for what width and font, and its generation: a
    // result for an older width or font is dropped.
    std::shared_ptr<NativeAccountTextLayout::Progress> m_running;
    int m_runningWidth = -1;
    QFont m_runningFont;
    quint64 m_generation = 0;
    QTimer m_progressTick;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    bool m_selecting = false;
};
