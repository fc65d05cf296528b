#pragma once

#include "security/XmlNode.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace qel::security {

// A transfer document: its document element is named after a table. Written as UTF-8 without
// declaration or indentation, so that every value reads back exactly as it was put in.
class XmlDoc
{
public:
    explicit XmlDoc(QString name);
    ~XmlDoc();
    XmlDoc(XmlDoc&&) noexcept;
    XmlDoc& operator=(XmlDoc&&) noexcept;

    const QString& name() const { return m_name; }
    // The document element, created with the document's name on first use.
    XmlNode Root();
    // Whether the document element exists yet.
    bool hasRoot() const;

    // The file's bytes.
    QByteArray toBytes() const;
    // Writes the file whole or not at all; false with the reason otherwise.
    bool Save(const QString& path, QString& error) const;

    // Reads a file; the document element becomes the root and gives the document its name. false
    // with the parser's or the file system's reason when the file cannot be read or is not XML.
    bool Load(const QString& path, QString& error);
    bool LoadBytes(const QByteArray& bytes, QString& error);

private:
    QString m_name;
    std::unique_ptr<pugi::xml_document> m_document;
};

} // namespace qel::security
