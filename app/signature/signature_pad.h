#pragma once

#include <QPointer>
#include <QWidget>

class SignatureController;

// The drawing surface of a signature: as wide as its parent offers, a fixed
// height, "Sign here" while nothing is signed. A drag draws one stroke; the
// pad keeps the mouse from press to release, so an enclosing scroll area
// never takes the drag.
class SignaturePad : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultHeight = 170;

    SignaturePad(SignatureController *controller, int height = defaultHeight,
                 QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<SignatureController> m_controller;
    bool m_drawing = false;
};
