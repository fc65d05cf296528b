#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qel::platform {

// How the registry's string types look as bytes: UTF-8, each string ending in a zero byte.

// REG_SZ and REG_EXPAND_SZ: the text up to the first zero byte (all of it when there is none); bytes
// that are not UTF-8 are kept as decodeFileName keeps them.
QString regStringFromBytes(const QByteArray& data);
// REG_SZ and REG_EXPAND_SZ: the text with its terminating zero; a file name that is not UTF-8 keeps
// its own bytes, so that a registered path still names its file.
QByteArray regStringToBytes(const QString& text);
// REG_DWORD: the number's 4 bytes, little-endian.
QByteArray regDwordToBytes(std::uint32_t value);
// REG_MULTI_SZ: the strings up to the empty one that ends the list.
QStringList regMultiStringsFromBytes(const QByteArray& data);
// REG_MULTI_SZ: each string with its zero byte, then the zero byte that ends the list. Empty strings
// are left out, since they would end the list early and hide the strings after them.
QByteArray regMultiStringsToBytes(const QStringList& strings);

} // namespace qel::platform
