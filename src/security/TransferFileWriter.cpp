#include "security/TransferFileWriter.h"

#include <cstring>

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
    append(name, false);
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
    append(name, false);
    const std::size_t nameEnd = m_buffer.size();
    m_buffer += '>';
    append(value, true);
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

void TransferFileWriter::append(QStringView text, bool escape)
{
    // Room for the longest form of every unit ("&amp;", "&#13;"; three bytes of UTF-8 otherwise),
    // given back at the end: no check for room per character.
    const std::size_t at = m_buffer.size();
    m_buffer.resize(at + 5 * std::size_t(text.size()));
    char* out = m_buffer.data() + at;
    const auto put = [&out](const char* reference, std::size_t size) {
        std::memcpy(out, reference, size);
        out += size;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (!escape)
                *out++ = char(c);
            else if (c == u'<')
                put("&lt;", 4);
            else if (c == u'>')
                put("&gt;", 4);
            else if (c == u'&')
                put("&amp;", 5);
            else if (c == u'\r')
                put("&#13;", 5);
            else
                *out++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter; // never in a value the table writer took
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    m_buffer.resize(std::size_t(out - m_buffer.data()));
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
