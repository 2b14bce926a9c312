/*
 * Shows a dialog with a searchable list of check boxes and returns the chosen ids to the awaiting
 * caller. One shared list, started from the caller's selection, is edited as boxes are toggled,
 * and Apply hands a copy of it back as the dialog's result. The caller's own list is never
 * touched, so cancelling needs nothing undone.
 */
#include "app/map_tools/map_multi_choice_picker.h"

#include "app/map_tools/map_geofence_alert_form.h"
#include "app/map_tools/map_tools_dialog_frame.h"
#include "app/widgets/cv_sheet.h"
#include "toolkit/widgets/navigator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// The handlers of the rows and of Apply each hold a share of `working`, so the list lives as long
// as any of them can still run.
QWidget *picker(QWidget *parent, const QString &title, std::shared_ptr<QStringList> working,
                const MapChoices &labels)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("map-picker"));
    frame->setMinimumWidth(420);
    auto *outer = new QVBoxLayout(frame);
    auto *heading = new QLabel(title, frame);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    outer->addWidget(heading);
    auto *search = new QLineEdit(frame);
    search->setObjectName(QStringLiteral("map-picker-search"));
    search->setPlaceholderText(QStringLiteral("Search"));
    outer->addWidget(search);

    auto *scroll = new QScrollArea(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    for (const auto &[id, label] : labels) {
        auto *row = new QCheckBox(label, list);
        row->setObjectName(QStringLiteral("map-picker-row"));
        row->setProperty("choiceId", id);
        // Set before the handler is connected. Otherwise ticking the initial rows would move their
        // ids to the end, in the order of the options and not of the selection.
        row->setChecked(working->contains(id));
        // Captured by copy: clang 14, which builds the fuzz targets, cannot
        // capture a structured binding itself.
        QObject::connect(row, &QCheckBox::toggled, row, [working, id = id](bool on) {
            // Removing first keeps an id from appearing twice. With a, b, c ticked, unticking a
            // and ticking it again gives b, c, a.
            working->removeAll(id);
            if (on)
                working->append(id);
        });
        rows->addWidget(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll, 1);
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString &text) {
        const QString needle = text.trimmed().toLower();
        // A blank search matches every label and so brings all the rows back.
        for (QCheckBox *row : list->findChildren<QCheckBox *>())
            row->setVisible(row->text().toLower().contains(needle));
    });

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel
        = mapDialogButton(QStringLiteral("Cancel"), {}, QStringLiteral("map-picker-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, frame,
                     [frame] { Navigator::of(frame)->maybePop(); });
    actions->addWidget(cancel);
    auto *apply = mapDialogButton(QStringLiteral("Apply selections"), {},
                                  QStringLiteral("map-picker-apply"));
    QObject::connect(apply, &QPushButton::clicked, frame,
                     [frame, working] { Navigator::of(frame)->maybePop(QVariant(*working)); });
    actions->addWidget(apply);
    outer->addLayout(actions);
    return frame;
}

} // namespace

QCoro::Task<std::optional<QStringList>> mapPickMultiple(QWidget *context, QString title,
                                                        QStringList selected, MapChoices options)
{
    auto working = std::make_shared<QStringList>(selected);
    const MapChoices labels = mapChoicesWithSelection(std::move(options), selected);
    const CVBuilder build = [title, working, labels](QWidget *parent) -> QWidget * {
        return picker(parent, title, working, labels);
    };
    QCoro::Task<QVariant> dialog = showCVDialog(context, build);
    const QVariant result = co_await std::move(dialog);
    // The type tells an empty choice from no choice: Apply with nothing ticked yields an empty
    // list, which counts as a result, while a dialog closed without a list yields nullopt.
    if (result.typeId() != QMetaType::QStringList)
        co_return std::nullopt;
    std::optional<QStringList> chosen = result.toStringList();
    co_return chosen;
}
