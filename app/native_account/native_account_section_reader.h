#pragma once

#include "app/native_account/native_account_response.h"
#include "app/native_account/native_account_section_data.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

// parseNativeAccountSection of a section page the transport fetched, read on
// a worker thread: a history page runs to megabytes. Throws as that reader;
// a page beyond the parser's limits is a page without the section.
QCoro::Task<NativeAccountSectionData> readNativeAccountSection(NativeAccountResponse response,
                                                               NativeAccountSection section,
                                                               QUrl origin, qint64 websiteUserId);
