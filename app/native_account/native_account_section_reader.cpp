/*
 * Moves the fetched page into a job for a background thread, awaits it and returns the section
 * data, letting the parser's exceptions reach the awaiting caller.
 */
#include "app/native_account/native_account_section_reader.h"

#include "app/native_account/native_account_background_read.h"
#include "app/native_account/native_account_exception.h"

QCoro::Task<NativeAccountSectionData> readNativeAccountSection(NativeAccountResponse response,
                                                               NativeAccountSection section,
                                                               QUrl origin, qint64 websiteUserId)
{
    std::function<NativeAccountSectionData()> read
        = [page = std::move(response.document), body = std::move(response.body), section, origin,
           websiteUserId] {
              // A document the transport has already parsed is reused; the text is parsed here
              // only when there is none, which spares a second pass over a large page.
              if (page)
                  return parseNativeAccountSection(*page, section, origin, websiteUserId);
              return parseNativeAccountSection(body, section, origin, websiteUserId);
          };
    const NativeAccountSectionData data
        = co_await readNativeAccountPageInBackground(std::move(read));
    co_return data;
}
