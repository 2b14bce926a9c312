// The platform's answer to an account change or section page: a status, a
// Content-Type and a body. It passes only as a 2xx page, and a refusal is
// always one of the system's own sentences, never the platform's raw code.

#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    NativeAccountResponse response;
    response.statusCode = 100 + input.takeByte() * 2;
    const QByteArray contentType = input.takeLine();
    if (!contentType.isEmpty())
        response.headers.insert("content-type", contentType);
    response.body = input.restText();
    try {
        checkNativeAccountResponse(response);
        FUZZ_CHECK(response.statusCode >= 200 && response.statusCode <= 299);
        FUZZ_CHECK(!contentType.contains("application/json"));
    } catch (const NativeAccountException &error) {
        FUZZ_CHECK(error.statusCode() == response.statusCode);
        FUZZ_CHECK(!error.sessionExpired());
        FUZZ_CHECK(error.message().endsWith(QLatin1Char('.')) && error.message().contains(u' '));
        if (error.errorCode())
            FUZZ_CHECK(error.message() != *error.errorCode());
    }
    return 0;
}
