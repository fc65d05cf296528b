#pragma once

#include <QString>

#include <pugixml.hpp>

#include <optional>

namespace qel::security {

// One node of a transfer document, with two cursors over its children: one for NextChild, one for
// NextLeaf. A leaf is an element with no child nodes or with a single text child: column elements
// and empty containers are leaves, rows and containers holding rows are not.
class XmlNode
{
public:
    XmlNode() = default;
    explicit XmlNode(pugi::xml_node node) : m_node(node) {}

    bool isNull() const { return !m_node; }
    bool isLeaf() const;
    // The name without a namespace prefix.
    QString Name() const;

    // Appends an element as the last child.
    XmlNode AppendElement(const QString& name);
    // Appends an element whose only child is a text node holding `value`. A name that begins with a
    // decimal digit is not an XML name: nothing is appended and the answer is false.
    bool AppendTextElement(const QString& name, const QString& value);
    // The same with the name in UTF-8, for writers that append many rows of the same columns.
    bool AppendTextElement(const QByteArray& utf8Name, const QString& value);

    // The next child (with `skipLeaves`, the next one that is not a leaf); at the end the cursor
    // starts over and the answer is false. Children appended meanwhile are visited too.
    bool NextChild(bool skipLeaves, XmlNode& child);
    // The next leaf child's name and the text of its first child (empty for an empty element).
    bool NextLeaf(QString& name, QString& text);

    // The first child whose name equals `name` without regard to case; a null node if none.
    XmlNode FindChild(const QString& name) const;
    // The text of FindChild(name); nullopt when that child is missing or its text is empty.
    std::optional<QString> ChildText(const QString& name) const;
    // The text of this node's first child (empty when it has none).
    QString Text() const;

    pugi::xml_node node() const { return m_node; }

private:
    // Advances `cursor` over the children, skipping leaves when asked; false at the end.
    bool advance(pugi::xml_node& cursor, bool& started, bool skipLeaves, bool onlyLeaves, XmlNode& child);

    pugi::xml_node m_node;
    pugi::xml_node m_childCursor;
    pugi::xml_node m_leafCursor;
    bool m_childStarted = false;
    bool m_leafStarted = false;
};

// Appends to `parent` a deep copy of `source`: an element of the same name holding first copies of
// the source's leaves, then its attributes, then copies of its other children. The source stays.
XmlNode CopyInto(XmlNode& parent, const XmlNode& source);

} // namespace qel::security
