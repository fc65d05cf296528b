#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace qel::test {

// Builds little-endian file and stream fixtures field by field: raw bytes, 32-bit numbers, counted
// UTF-16 texts (count, then the units) and sized blocks (length, then the bytes).
class ByteBuilder
{
public:
    ByteBuilder& raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    ByteBuilder& byte(char value)
    {
        m_bytes += value;
        return *this;
    }
    ByteBuilder& u32(std::uint32_t value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_bytes += QByteArray(bytes, 4);
        return *this;
    }
    ByteBuilder& text(const QString& value)
    {
        u32(std::uint32_t(value.size()));
        for (const QChar c : value) {
            m_bytes += char(c.unicode() & 0xFF);
            m_bytes += char(c.unicode() >> 8);
        }
        return *this;
    }
    ByteBuilder& sized(const QByteArray& bytes)
    {
        u32(std::uint32_t(bytes.size()));
        return raw(bytes);
    }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// One field alone: a 32-bit number, or a counted text.
inline QByteArray le32(std::uint32_t value)
{
    return ByteBuilder().u32(value).bytes();
}

inline QByteArray counted(const QString& text)
{
    return ByteBuilder().text(text).bytes();
}

} // namespace qel::test
