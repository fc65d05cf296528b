#include "security/TransferFileWriter.h"

namespace qel::security {

namespace {

// Bytes gathered before they go to the device.
constexpr std::size_t kPiece = 1 << 20;

} // namespace

TransferFileWriter::TransferFileWriter(QIODevice& device) : m_device(device)
{
    m_buffer.reserve(2 * kPiece);
}

TransferFileWriter::~TransferFileWriter() = default;

void TransferFileWriter::startElement(const QString& name)
{
    closeStartTag();
    m_buffer += '<';
    const std::size_t nameStart = m_buffer.size();
    appendUtf8(name);
    m_open.emplace_back(m_buffer, nameStart);
    m_startTagOpen = true;
}

void TransferFileWriter::endElement()
{
    if (m_startTagOpen) {
        m_buffer += "/>";
        m_startTagOpen = false;
    } else {
        m_buffer += "</";
        m_buffer += m_open.back();
        m_buffer += '>';
    }
    m_open.pop_back();
    flushFullPiece();
}

void TransferFileWriter::textElement(const QString& name, const QString& value)
{
    closeStartTag();
    m_buffer += '<';
    const std::size_t nameStart = m_buffer.size();
    appendUtf8(name);
    const std::size_t nameEnd = m_buffer.size();
    m_buffer += '>';
    appendEscaped(value);
    m_buffer += "</";
    m_buffer.append(m_buffer, nameStart, nameEnd - nameStart);
    m_buffer += '>';
    flushFullPiece();
}

bool TransferFileWriter::finish(QString& error)
{
    while (!m_open.empty())
        endElement();
    if (!flush()) {
        error = m_device.errorString();
        return false;
    }
    return true;
}

void TransferFileWriter::closeStartTag()
{
    if (m_startTagOpen) {
        m_buffer += '>';
        m_startTagOpen = false;
    }
}

void TransferFileWriter::appendUtf8(QStringView text)
{
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + std::size_t(m_encoder.requiredSpace(text.size())));
    char* end = m_encoder.appendToBuffer(m_buffer.data() + at, text);
    m_buffer.resize(std::size_t(end - m_buffer.data()));
}

void TransferFileWriter::appendEscaped(QStringView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char* reference = nullptr;
        switch (text[i].unicode()) {
        case u'<':
            reference = "&lt;";
            break;
        case u'>':
            reference = "&gt;";
            break;
        case u'&':
            reference = "&amp;";
            break;
        case u'\r':
            reference = "&#13;";
            break;
        default:
            continue;
        }
        appendUtf8(text.sliced(from, i - from));
        m_buffer += reference;
        from = i + 1;
    }
    appendUtf8(text.sliced(from));
}

void TransferFileWriter::flushFullPiece()
{
    if (m_buffer.size() >= kPiece)
        flush();
}

bool TransferFileWriter::flush()
{
    if (!m_failed && !m_buffer.empty() &&
        m_device.write(m_buffer.data(), qint64(m_buffer.size())) != qint64(m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

} // namespace qel::security
