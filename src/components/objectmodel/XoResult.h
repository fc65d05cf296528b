#pragma once

#include <cstdint>

namespace qel::objectmodel {

// What every call of the component returns, shaped after HRESULT: 0 and 1 succeed, a negative
// value is a failure. Callers are expected to test only the sign; the codes differ so that
// tests and messages can tell causes apart.
using XoResult = std::int32_t;

inline constexpr XoResult XoOk = 0;    // S_OK
inline constexpr XoResult XoFalse = 1; // S_FALSE: an enumeration has no more items

inline constexpr XoResult XoFailed = -1;          // the store could not be read or written
inline constexpr XoResult XoInvalidArgument = -2; // an argument out of its range or malformed
inline constexpr XoResult XoNotFound = -3;        // no such library, type, TopLevel, part or file
inline constexpr XoResult XoAlreadyExists = -4;   // a library or TopLevel of that name or GUID exists
inline constexpr XoResult XoMalformedData = -5;   // a data stream or file that does not parse
inline constexpr XoResult XoAccessDenied = -6;    // an access rule denies the user
inline constexpr XoResult XoNoDatabase = -7;      // no EO database set, or it does not exist
inline constexpr XoResult XoNotSupported = -8;    // a provider this build cannot use
inline constexpr XoResult XoWrongState = -9;      // a call out of its order (e.g. parts before a TopLevel)
inline constexpr XoResult XoStreamFailed = -10;   // the device a data stream goes to refused it

constexpr bool xoSucceeded(XoResult result)
{
    return result >= 0;
}
constexpr bool xoFailed(XoResult result)
{
    return result < 0;
}

} // namespace qel::objectmodel
