#pragma once

#include "platform/RegistryKey.h"

#include <QString>

#include <cstdint>

namespace qel::registry {

// How a setting's stored data becomes the text of a row, and how edited text is stored again.
class SettingValue
{
public:
    // REG_DWORD as signed decimal; any other type as its bytes up to the first zero. Empty when the
    // value is missing or does not fit the row's 255-byte buffer.
    static QString displayText(const platform::RegistryKey& key, const QString& name);

    // Stores edited text with the value's current type: a missing value becomes REG_SZ, REG_DWORD
    // takes the text's number, any other type gets the text's bytes without a terminating zero.
    static platform::RegStatus write(const platform::RegistryKey& key, const QString& name,
                                     const QString& text);

    // Leading blanks and a sign, then decimal digits up to the first other character; 0 without
    // digits, clamped to the 32-bit range.
    static std::int32_t dwordFromText(const QString& text);
};

} // namespace qel::registry
