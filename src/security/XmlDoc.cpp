#include "security/XmlDoc.h"

#include "platform/AtomicFile.h"

#include <QFile>

#include <cstring>

namespace qel::security {

namespace {

// Collects the serialiser's output. A carriage return can only stand in a value here (names hold
// none and the layout adds no line breaks), and XML's line-end rule would read it back as a line
// feed, so it is written as a character reference.
class EscapingWriter final : public pugi::xml_writer
{
public:
    explicit EscapingWriter(QByteArray& out) : m_out(out) {}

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
    }

private:
    QByteArray& m_out;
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
    const QByteArray bytes = toBytes();
    platform::AtomicFile file(path);
    // A short write (a full disk) must not be taken for a whole file.
    if (!file.open() || file.device()->write(bytes) != bytes.size() || !file.commit()) {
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
