#include "app/saved_tabs/saved_tabs_form_field.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QColor kErrorColour = QColor::fromRgba(0xFFC0392B);

} // namespace

SavedTabsFormField::SavedTabsFormField(const QString &label, const QString &text, int maxLength,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(CV::small(parent).label(label, this));
    m_edit = new QLineEdit(text, this);
    m_edit->setMaxLength(maxLength);
    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(34);
    layout->addWidget(m_edit);
    CVTextStyle errorStyle = CV::small(parent);
    errorStyle.colour = kErrorColour;
    m_error = errorStyle.label(QString(), this);
    m_error->hide();
    layout->addWidget(m_error);
}

QString SavedTabsFormField::text() const
{
    return m_edit->text();
}

void SavedTabsFormField::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

std::optional<QString> SavedTabsFormField::error() const
{
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

SavedTabsDialogFrame::SavedTabsDialogFrame(const QString &title, int width, QWidget *parent)
    : QWidget(parent)
{
    // As wide as asked, within what the dialog's card leaves.
    m_width = width;
    setMaximumWidth(width);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    CVTextStyle heading = CV::heading(parent);
    heading.size = 20;
    layout->addWidget(heading.label(title, this));
    m_body = new QWidget(this);
    layout->addWidget(m_body, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *cancel = new CVButton(
        QStringLiteral("Cancel"), [this] { Navigator::of(this)->maybePop(); }, this);
    cancel->setColour(CV::field(parent));
    auto *save = new CVButton(QStringLiteral("Save"), {}, this);
    m_save = save;
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

void SavedTabsDialogFrame::setOnSave(std::function<void()> onSave)
{
    static_cast<CVButton *>(m_save)->setOnPressed(std::move(onSave));
}

QSize SavedTabsDialogFrame::sizeHint() const
{
    return QSize(m_width, QWidget::sizeHint().height());
}
