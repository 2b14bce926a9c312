/*
 * Provides two controls for the account dialogs: a text field that is checked on request and a
 * painted row that stands for a choice. The field's check runs only in validate(), and its outcome
 * stays on screen and in error() until the next call; typing alone does not change it. The row
 * only holds the text to show: a press is reported through the signals it inherits as a button,
 * and its owner sets the new value.
 */
#include "app/native_account/screens/native_account_text_field.h"

#include "app/native_account/screens/native_account_dialog.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

NativeAccountTextField::NativeAccountTextField(const QString &label, const QString &text,
                                               QWidget *parent, const QString &helper)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(CV::small(parent).label(label, this));
    m_edit = new QLineEdit(text, this);
    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(34);
    layout->addWidget(m_edit);
    m_helper = CV::small(parent).label(helper, this);
    // Hidden rather than left empty, so that the layout gives it neither a line nor spacing.
    m_helper->setVisible(!helper.isEmpty());
    layout->addWidget(m_helper);
    CVTextStyle errorStyle = CV::small(parent);
    errorStyle.colour = kNativeAccountDanger;
    m_error = errorStyle.label(QString(), this);
    m_error->setObjectName(QStringLiteral("native-account-field-error"));
    m_error->hide();
    layout->addWidget(m_error);
}

QString NativeAccountTextField::text() const
{
    return m_edit->text();
}

bool NativeAccountTextField::validate()
{
    // A field without a check passes. The help text returns once the check passes, if there is
    // one.
    m_shownError = m_check ? m_check(text()) : std::nullopt;
    m_error->setText(m_shownError.value_or(QString()));
    m_error->setVisible(m_shownError.has_value());
    m_helper->setVisible(!m_shownError && !m_helper->text().isEmpty());
    return !m_shownError;
}

NativeAccountChoiceRow::NativeAccountChoiceRow(const QString &title, const QString &value,
                                               QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NativeAccountChoiceRow::setValue(const QString &value)
{
    m_value = value;
    update();
}

QSize NativeAccountChoiceRow::sizeHint() const
{
    // Must leave room for what paintEvent() draws. With line extents of 20 for the body and 16 for
    // the small style this is int(20 + 22.4) = 42, so the row is 58 high; the insets there leave
    // 45, of which the title takes 20.8 and the value 24.2.
    const int lines = int(CV::body(this).lineExtent() + CV::small(this).lineExtent() * 1.4);
    return {240, lines + 16};
}

void NativeAccountChoiceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(CV::border(this), 1));
    painter.setBrush(CV::field(this));
    painter.drawRoundedRect(area, 8, 8);
    const qreal opacity = isEnabled() ? 1.0 : 0.5;
    // Set after the frame is drawn, so a disabled row fades its texts but keeps its border and
    // fill.
    painter.setOpacity(opacity);
    // The 40 at the right keep the texts clear of the icon, which starts 34 before the edge.
    const QRectF inner = area.adjusted(12, 6, -40, -6);
    const CVTextStyle small = CV::small(this);
    const CVTextStyle body = CV::body(this);
    painter.setFont(small.font(font()));
    painter.setPen(small.colour);
    const QRectF titleRect(inner.left(), inner.top(), inner.width(), small.lineExtent() * 1.3);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(body.font(font()));
    painter.setPen(body.colour);
    const QRectF valueRect(inner.left(), titleRect.bottom(), inner.width(),
                           inner.bottom() - titleRect.bottom());
    painter.drawText(
        valueRect, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_value, Qt::ElideRight, int(valueRect.width())));
    const QRectF iconRect(area.right() - 34, area.center().y() - 12, 24, 24);
    paintCVIcon(painter, iconRect, QStringLiteral("expand_more"), CV::muted(this), 22);
}
