#include "security/XmlNode.h"

namespace qel::security {

namespace {

QString fromUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

bool isTextNode(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

bool XmlNode::isLeaf() const
{
    if (!m_node || m_node.type() != pugi::node_element)
        return false;
    const pugi::xml_node first = m_node.first_child();
    return !first || (isTextNode(first) && !first.next_sibling());
}

QString XmlNode::Name() const
{
    const QString name = fromUtf8(m_node.name());
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

XmlNode XmlNode::AppendElement(const QString& name)
{
    return XmlNode(m_node.append_child(name.toUtf8().constData()));
}

bool XmlNode::AppendTextElement(const QString& name, const QString& value)
{
    return AppendTextElement(name.toUtf8(), value);
}

bool XmlNode::AppendTextElement(const QByteArray& utf8Name, const QString& value)
{
    if (!utf8Name.isEmpty() && utf8Name.front() >= '0' && utf8Name.front() <= '9')
        return false;
    pugi::xml_node element = m_node.append_child(utf8Name.constData());
    return element.append_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

bool XmlNode::advance(pugi::xml_node& cursor, bool& started, bool skipLeaves, bool onlyLeaves, XmlNode& child)
{
    pugi::xml_node next = started ? cursor.next_sibling() : m_node.first_child();
    for (; next; next = next.next_sibling()) {
        if (next.type() != pugi::node_element)
            continue;
        const bool leaf = XmlNode(next).isLeaf();
        if ((skipLeaves && leaf) || (onlyLeaves && !leaf))
            continue;
        break;
    }
    if (!next) {
        cursor = pugi::xml_node();
        started = false;
        return false;
    }
    cursor = next;
    started = true;
    child = XmlNode(next);
    return true;
}

bool XmlNode::NextChild(bool skipLeaves, XmlNode& child)
{
    return advance(m_childCursor, m_childStarted, skipLeaves, false, child);
}

bool XmlNode::NextLeaf(QString& name, QString& text)
{
    XmlNode leaf;
    if (!advance(m_leafCursor, m_leafStarted, false, true, leaf))
        return false;
    name = fromUtf8(leaf.m_node.name());
    text = leaf.Text();
    return true;
}

XmlNode XmlNode::FindChild(const QString& name) const
{
    for (pugi::xml_node child : m_node.children()) {
        if (child.type() == pugi::node_element &&
            fromUtf8(child.name()).compare(name, Qt::CaseInsensitive) == 0)
            return XmlNode(child);
    }
    return XmlNode();
}

std::optional<QString> XmlNode::ChildText(const QString& name) const
{
    const XmlNode child = FindChild(name);
    if (child.isNull())
        return std::nullopt;
    QString text = child.Text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString XmlNode::Text() const
{
    return fromUtf8(m_node.first_child().value());
}

XmlNode CopyInto(XmlNode& parent, const XmlNode& source)
{
    pugi::xml_node copy = parent.node().append_child(source.node().name());
    for (pugi::xml_node child : source.node().children()) {
        if (XmlNode(child).isLeaf())
            copy.append_copy(child);
    }
    for (pugi::xml_attribute attribute : source.node().attributes())
        copy.append_copy(attribute);
    XmlNode target(copy);
    for (pugi::xml_node child : source.node().children()) {
        if (child.type() == pugi::node_element && !XmlNode(child).isLeaf())
            CopyInto(target, XmlNode(child));
    }
    return target;
}

} // namespace qel::security
