#pragma once

#include "toolkit/foundation/app_exception.h"

// A per-account file that cannot be read or written; the message is the
// owning store's own sentence.
class AccountStoreException : public AppException
{
public:
    using AppException::AppException;
};

// A per-account file that is there but cannot be taken: over its cap, not
// decodable or of another account. Its store decides whether to keep it.
class AccountFileUnreadableException : public AccountStoreException
{
public:
    using AccountStoreException::AccountStoreException;
};

// Data of a per-account file, or an account, that breaks its rules.
class AccountFormatException : public AppException
{
public:
    using AppException::AppException;
};
