#include "security/TransferFileWriter.h"

#include <cstring>

namespace qel::security {

namespace {

constexpr char kEscapedQuote[] = "&quot;";
constexpr qsizetype kEscapedQuoteSize = sizeof(kEscapedQuote) - 1;
const QString kCarriageReturnReference = QStringLiteral("#13");

} // namespace

// Passes the XML writer's output on to the device in pieces of a megabyte, with the "&quot;" it
// writes for a quote in character data turned back into the quote itself. Files carry no
// attributes, so character data is the only place where the writer escapes a quote.
class TransferFileWriter::Output final : public QIODevice
{
public:
    explicit Output(QIODevice& target) : m_target(target) { open(QIODevice::WriteOnly); }

    // Everything written so far reaches the device; false when it did not all arrive.
    bool flush()
    {
        m_buffer.append(m_carry);
        m_carry.clear();
        if (!m_failed && m_target.write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_buffer.clear();
        return !m_failed;
    }

    QString targetError() const { return m_target.errorString(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failed)
            return -1;
        // A reference cut off at the end of the last piece is completed by this one.
        QByteArray joined;
        if (!m_carry.isEmpty()) {
            joined = m_carry + QByteArray::fromRawData(data, size);
            m_carry.clear();
        }
        const char* bytes = joined.isEmpty() ? data : joined.constData();
        const char* end = bytes + (joined.isEmpty() ? size : joined.size());
        while (bytes < end) {
            const auto* amp = static_cast<const char*>(std::memchr(bytes, '&', size_t(end - bytes)));
            if (amp == nullptr) {
                m_buffer.append(bytes, end - bytes);
                break;
            }
            m_buffer.append(bytes, amp - bytes);
            const qsizetype left = end - amp;
            if (left < kEscapedQuoteSize && std::memcmp(amp, kEscapedQuote, size_t(left)) == 0) {
                m_carry = QByteArray(amp, left);
                break;
            }
            if (std::memcmp(amp, kEscapedQuote, kEscapedQuoteSize) == 0) {
                m_buffer.append('"');
                bytes = amp + kEscapedQuoteSize;
            } else {
                m_buffer.append('&');
                bytes = amp + 1;
            }
        }
        if (m_buffer.size() >= kPiece && !flush())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kPiece = 1 << 20;

    QIODevice& m_target;
    QByteArray m_buffer;
    QByteArray m_carry;
    bool m_failed = false;
};

TransferFileWriter::TransferFileWriter(QIODevice& device)
    : m_output(std::make_unique<Output>(device)), m_xml(m_output.get())
{
}

TransferFileWriter::~TransferFileWriter() = default;

void TransferFileWriter::startElement(const QString& name)
{
    m_xml.writeStartElement(name);
    ++m_open;
}

void TransferFileWriter::endElement()
{
    m_xml.writeEndElement();
    --m_open;
}

void TransferFileWriter::textElement(const QString& name, const QString& value)
{
    m_xml.writeStartElement(name);
    qsizetype from = 0;
    for (;;) {
        const qsizetype cr = value.indexOf(u'\r', from);
        // Also for empty text, so that the element is written open and closed, never as "<X/>".
        m_xml.writeCharacters(from == 0 && cr < 0 ? value
                                                  : value.mid(from, (cr < 0 ? value.size() : cr) - from));
        if (cr < 0)
            break;
        m_xml.writeEntityReference(kCarriageReturnReference);
        from = cr + 1;
    }
    m_xml.writeEndElement();
}

bool TransferFileWriter::finish(QString& error)
{
    // Not writeEndDocument(), which adds a line end that transfer files never had.
    while (m_open > 0)
        endElement();
    if (!m_output->flush() || m_xml.hasError()) {
        error = m_output->targetError();
        return false;
    }
    return true;
}

} // namespace qel::security
