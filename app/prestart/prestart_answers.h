#pragma once

#include "app/prestart/prestart_tab.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The asset's name as a pre-start tab takes it: control characters made
// spaces, trimmed and cut to 512 characters; "Asset #" and the id when
// nothing is left.
QString prestartAnswersLabel(const QString &assetLabel, const QString &assetId);

// The tab request of one pre-start's answers for the asset, named by
// prestartAnswersLabel(); none for ids the request refuses.
std::optional<NativePrestartTabRequest>
prestartAnswersRequest(const QString &prestartId, const QString &assetId, const QString &assetLabel,
                       const std::optional<QString> &clientId);

// A pre-start's answers as a page of its own; `back` closes it.
using PrestartAnswersPage
    = std::function<QWidget *(const NativePrestartTabRequest &request, std::function<void()> back)>;

// Opens the answers in a pre-start tab of the workspace around `from`;
// outside a workspace that has them, pushes the page `page` builds over
// `from`. False when the workspace refused, or there was neither.
bool openPrestartAnswers(QWidget *from, const NativePrestartTabRequest &request,
                         const PrestartAnswersPage &page);
