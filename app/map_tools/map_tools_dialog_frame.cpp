/*
 * Supplies the common frame of the map tools' dialogs: a body that rebuilds itself, small styled
 * widgets and a two-step editor form. MapToolsDialogBody listens for NativeMapTools::changed and
 * runs its fill function again on an emptied layout. An editor calls mapEditorForm, adds its
 * fields to the returned layout, then calls finishMapEditorForm, which needs those fields in place
 * to work out the height. The error, note, progress and button helpers return widgets without a
 * parent, and the layout they are added to gives them one.
 */
#include "app/map_tools/map_tools_dialog_frame.h"

#include "app/map_tools/native_map_tools.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_icon.h"
#include "toolkit/widgets/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kEditorWidth = 480;
// Caps the form's minimum height, not the form itself, which still grows with the window.
constexpr int kEditorHeight = 460;

} // namespace

// The first fill happens here, so the body has content before the tools first change. `fill` must
// be callable, because refill() runs it without a check.
MapToolsDialogBody::MapToolsDialogBody(NativeMapTools &tools,
                                       std::function<void(QVBoxLayout *)> fill, QWidget *parent)
    : QWidget(parent)
    , m_tools(&tools)
    , m_fill(std::move(fill))
{
    m_layout = new QVBoxLayout(this);
    connect(&tools, &NativeMapTools::changed, this, &MapToolsDialogBody::refill);
    refill();
}

void MapToolsDialogBody::refill()
{
    // The tools go with their screen; a dialog left open shows no more.
    if (!m_tools)
        return;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // Deleted later, not at once, because a refill may be set off by a click on a button in
        // this very body, whose signal is still being delivered.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *layout = item->layout())
            layout->deleteLater();
        delete item;
    }
    // Only the items were removed, so margins and spacing set on the layout carry over from one
    // fill to the next.
    m_fill(m_layout);
}

QWidget *mapDialogHeader(const QString &title, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, header);
    label->setObjectName(QStringLiteral("map-dialog-title"));
    label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    row->addWidget(label, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("map-dialog-close"));
    // The colour is read once from the palette, when the header is built.
    close->setIcon(cvIcon(QStringLiteral("close"), header->palette().text().color()));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The navigator is looked up at the click, since the header may be built without a parent,
    // before it is part of a dialog.
    QObject::connect(close, &QToolButton::clicked, close,
                     [close] { Navigator::of(close)->maybePop(); });
    row->addWidget(close);
    return header;
}

QLabel *mapErrorText(const QString &message, const QString &name)
{
    auto *label = new QLabel(message);
    label->setObjectName(name.isEmpty() ? QStringLiteral("map-tools-error") : name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #C0392B; margin: 6px 0;"));
    return label;
}

QWidget *mapDialogProgress()
{
    auto *progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("map-dialog-progress"));
    // A range of 0 to 0 is Qt's busy indicator, which moves without a known end.
    progress->setRange(0, 0);
    progress->setMaximumHeight(3);
    progress->setTextVisible(false);
    return progress;
}

QLabel *mapDialogNote(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *mapDialogButton(const QString &text, const QString &icon, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    if (!icon.isEmpty())
        button->setIcon(cvIcon(icon, button->palette().buttonText().color(), 18));
    return button;
}

QCoro::Task<bool> mapConfirmDelete(QWidget *context, QString title, QString message)
{
    CVConfirmation question {std::move(title), std::move(message), QStringLiteral("Delete")};
    QCoro::Task<bool> dialog = showCVConfirmDialog(context, question);
    const bool confirmed = co_await std::move(dialog);
    co_return confirmed;
}

// The first of two steps: progress, error, cancel and save stay null until finishMapEditorForm.
// The scroll area is a child of `editor`, and the second step finds its way back through that
// parent.
MapEditorForm mapEditorForm(QWidget *editor)
{
    MapEditorForm form;
    form.scroll = new QScrollArea(editor);
    form.scroll->setWidgetResizable(true);
    form.scroll->setFrameShape(QFrame::NoFrame);
    form.scroll->setMinimumWidth(kEditorWidth);
    form.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form.layout = new QVBoxLayout(new QWidget(form.scroll));
    return form;
}

// Call once, after the fields have been added. When canManage is false form.save stays null, so a
// caller must test it before connecting to it.
void finishMapEditorForm(MapEditorForm &form, QVBoxLayout *outer, bool canManage,
                         const QString &saveText, const QString &keyPrefix)
{
    form.progress = mapDialogProgress();
    form.layout->addWidget(form.progress);
    form.error = mapErrorText(QString());
    form.layout->addWidget(form.error);
    form.layout->addStretch();
    // The content goes into the scroll area only now that it is complete, and its size hint then
    // counts every field: 300 px of content sets a minimum of 300, while 700 px sets 460 and
    // scrolls.
    QWidget *content = form.layout->parentWidget();
    form.scroll->setWidget(content);
    // The whole form shows while the window has room for it.
    form.scroll->setMinimumHeight(std::min(content->sizeHint().height(), kEditorHeight));
    outer->addWidget(form.scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    form.cancel = mapDialogButton(canManage ? QStringLiteral("Cancel") : QStringLiteral("Close"),
                                  {}, keyPrefix + QStringLiteral("-cancel"));
    QWidget *editor = form.scroll->parentWidget();
    QObject::connect(form.cancel, &QPushButton::clicked, editor,
                     [editor] { Navigator::of(editor)->maybePop(); });
    actions->addWidget(form.cancel);
    if (canManage) {
        form.save = mapDialogButton(saveText, QStringLiteral("save"),
                                    keyPrefix + QStringLiteral("-save"));
        actions->addWidget(form.save);
    }
    outer->addLayout(actions);
}
