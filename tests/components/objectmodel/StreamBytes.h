#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace qel::objectmodel::test {

// Builds little-endian test streams field by field.
class StreamBytes
{
public:
    StreamBytes& raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    StreamBytes& byte(char value)
    {
        m_bytes += value;
        return *this;
    }
    StreamBytes& u32(std::uint32_t value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_bytes += QByteArray(bytes, 4);
        return *this;
    }
    StreamBytes& text(const QString& value)
    {
        u32(std::uint32_t(value.size()));
        for (const QChar c : value) {
            m_bytes += char(c.unicode() & 0xFF);
            m_bytes += char(c.unicode() >> 8);
        }
        return *this;
    }
    StreamBytes& sized(const QByteArray& bytes)
    {
        u32(std::uint32_t(bytes.size()));
        return raw(bytes);
    }

    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace qel::objectmodel::test
