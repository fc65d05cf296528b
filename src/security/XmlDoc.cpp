#include "security/XmlDoc.h"

#include "platform/AtomicFile.h"

#include <QFile>

#include <cstring>

namespace qel::security {

namespace {

// Passes the serialiser's output on, to a device in chunks or into bytes. A carriage return can
// only stand in a value here (names hold none and the layout adds no line breaks), and XML's line-end
// rule would read it back as a line feed, so it is written as a character reference.
class EscapingWriter final : public pugi::xml_writer
{
public:
    explicit EscapingWriter(QByteArray& bytes) : m_out(bytes) {}
    explicit EscapingWriter(QIODevice& device) : m_out(m_buffer), m_device(&device) {}

    void write(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        const char* end = bytes + size;
        while (bytes < end) {
            const auto* found = static_cast<const char*>(std::memchr(bytes, '\r', size_t(end - bytes)));
            const char* stop = found != nullptr ? found : end;
            m_out.append(bytes, stop - bytes);
            if (found == nullptr)
                break;
            m_out.append("&#13;");
            bytes = found + 1;
        }
        if (m_device != nullptr && m_buffer.size() >= kChunk)
            flush();
    }

    // Whether everything reached the device.
    bool finish()
    {
        if (m_device != nullptr)
            flush();
        return m_written;
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void flush()
    {
        // A short write (a full disk) must not be taken for a whole file.
        if (m_written && m_device->write(m_buffer) != m_buffer.size())
            m_written = false;
        m_buffer.clear();
    }

    QByteArray m_buffer;
    QByteArray& m_out;
    QIODevice* m_device = nullptr;
    bool m_written = true;
};

// Keep a value of only blanks, tabs or line ends as it is; no declarations or comments as nodes.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
constexpr unsigned kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

} // namespace

XmlDoc::XmlDoc(QString name) : m_name(std::move(name)), m_document(std::make_unique<pugi::xml_document>()) {}

XmlDoc::~XmlDoc() = default;
XmlDoc::XmlDoc(XmlDoc&&) noexcept = default;
XmlDoc& XmlDoc::operator=(XmlDoc&&) noexcept = default;

XmlNode XmlDoc::Root()
{
    pugi::xml_node root = m_document->document_element();
    if (!root)
        root = m_document->append_child(m_name.toUtf8().constData());
    return XmlNode(root);
}

bool XmlDoc::hasRoot() const
{
    return bool(m_document->document_element());
}

QByteArray XmlDoc::toBytes() const
{
    QByteArray bytes;
    EscapingWriter writer(bytes);
    m_document->save(writer, "", kSaveOptions, pugi::encoding_utf8);
    return bytes;
}

bool XmlDoc::Save(const QString& path, QString& error) const
{
    platform::AtomicFile file(path);
    if (!file.open()) {
        error = file.errorString();
        return false;
    }
    EscapingWriter writer(*file.device());
    m_document->save(writer, "", kSaveOptions, pugi::encoding_utf8);
    if (!writer.finish()) {
        error = file.device()->errorString();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool XmlDoc::Load(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return LoadBytes(bytes, error);
}

bool XmlDoc::LoadBytes(const QByteArray& bytes, QString& error)
{
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result =
        document->load_buffer(bytes.constData(), size_t(bytes.size()), kParseOptions, pugi::encoding_auto);
    if (!result) {
        error =
            QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(result.description())).arg(result.offset);
        return false;
    }
    m_document = std::move(document);
    m_name = XmlNode(m_document->document_element()).Name();
    return true;
}

} // namespace qel::security
