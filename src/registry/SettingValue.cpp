#include "registry/SettingValue.h"

#include "platform/RegistryText.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace qel::registry {

using platform::RegStatus;

namespace {

constexpr QChar kLineBreak = QLatin1Char('\n');
constexpr char kShownSeparator[] = "; ";

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

struct Stored
{
    std::uint32_t type = platform::RegNone;
    QByteArray data;
};

std::optional<Stored> readStored(const platform::RegistryKey& key, const QString& name)
{
    Stored stored;
    if (key.queryValue(name, &stored.type, &stored.data) != RegStatus::Ok)
        return std::nullopt;
    return stored;
}

// The value as text, its strings (REG_MULTI_SZ) joined by `separator`.
QString textOf(const Stored& stored, const QString& separator)
{
    switch (stored.type) {
    case platform::RegDword: {
        if (stored.data.size() != sizeof(std::uint32_t))
            return {};
        return QString::number(qFromLittleEndian<std::int32_t>(stored.data.constData()));
    }
    case platform::RegMultiSz:
        return platform::regMultiStringsFromBytes(stored.data).join(separator);
    default:
        return platform::regStringFromBytes(stored.data);
    }
}

} // namespace

QString SettingValue::displayText(const platform::RegistryKey& key, const QString& name)
{
    const std::optional<Stored> stored = readStored(key, name);
    return stored ? textOf(*stored, QString::fromLatin1(kShownSeparator)) : QString();
}

SettingValue::EditorText SettingValue::editorText(const platform::RegistryKey& key, const QString& name)
{
    const std::optional<Stored> stored = readStored(key, name);
    if (!stored)
        return {};
    return {textOf(*stored, kLineBreak), stored->type == platform::RegMultiSz};
}

RegStatus SettingValue::encode(const platform::RegistryKey& key, const QString& name, const QString& text,
                               Encoded& encoded)
{
    std::uint32_t type = platform::RegNone;
    const RegStatus status = key.queryValue(name, &type, nullptr);
    if (status == RegStatus::NotFound) {
        encoded = {platform::RegSz, platform::regStringToBytes(text)};
        return RegStatus::Ok;
    }
    if (status != RegStatus::Ok)
        return status;
    if (type == platform::RegDword) {
        encoded = {type, platform::regDwordToBytes(static_cast<std::uint32_t>(dwordFromText(text)))};
    } else if (type == platform::RegMultiSz) {
        encoded = {type, platform::regMultiStringsToBytes(text.split(kLineBreak))};
    } else {
        encoded = {type, text.toUtf8()};
    }
    return RegStatus::Ok;
}

std::int32_t SettingValue::dwordFromText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    // Accumulated as a magnitude one past INT32_MAX so that INT32_MIN is reachable.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i].unicode() - u'0'));

    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, kLimit - 1));
}

} // namespace qel::registry
