#include "registry/SettingValue.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace qel::registry {

using platform::RegStatus;

namespace {

constexpr qsizetype kRowBufferBytes = 255;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace

QString SettingValue::displayText(const platform::RegistryKey& key, const QString& name)
{
    std::uint32_t type = platform::RegNone;
    QByteArray data;
    if (key.queryValue(name, &type, &data, kRowBufferBytes) != RegStatus::Ok)
        return {};
    if (type == platform::RegDword) {
        std::uint32_t number = 0;
        if (key.queryDword(name, &number) != RegStatus::Ok)
            return {};
        return QString::number(static_cast<std::int32_t>(number));
    }
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

RegStatus SettingValue::write(const platform::RegistryKey& key, const QString& name, const QString& text)
{
    std::uint32_t type = platform::RegNone;
    const RegStatus status = key.queryValue(name, &type, nullptr);
    if (status == RegStatus::NotFound)
        return key.setString(name, text);
    if (status != RegStatus::Ok)
        return status;
    if (type == platform::RegDword)
        return key.setDword(name, static_cast<std::uint32_t>(dwordFromText(text)));
    return key.setValue(name, type, text.toUtf8());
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
