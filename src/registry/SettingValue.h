#pragma once

#include "platform/RegistryKey.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace qel::registry {

// How a setting's stored data becomes the text of a row, and how edited text is stored again.
class SettingValue
{
public:
    // What the value editor works on: the whole data, however long; for REG_MULTI_SZ one string a
    // line (`lines`).
    struct EditorText
    {
        QString text;
        bool lines = false;
    };

    // REG_DWORD as signed decimal, REG_MULTI_SZ as its strings separated by "; ", any other type as
    // its bytes up to the first zero, whole. Empty when the value is missing.
    static QString displayText(const platform::RegistryKey& key, const QString& name);
    static EditorText editorText(const platform::RegistryKey& key, const QString& name);

    // Edited text as the registry is to store it.
    struct Encoded
    {
        std::uint32_t type = platform::RegNone;
        QByteArray data;
    };

    // The type and bytes for edited text, from the value's current type in `key`: a missing value
    // becomes REG_SZ, REG_DWORD takes the text's number, REG_MULTI_SZ one string per line of the
    // text, any other type the text's bytes without a terminating zero. Decided once, in one view,
    // so that every view stores the same.
    static platform::RegStatus encode(const platform::RegistryKey& key, const QString& name,
                                      const QString& text, Encoded& encoded);

    // Leading blanks and a sign, then decimal digits up to the first other character; 0 without
    // digits, clamped to the 32-bit range.
    static std::int32_t dwordFromText(const QString& text);
};

} // namespace qel::registry
