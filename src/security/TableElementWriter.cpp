#include "security/TableDocumentWriter.h"

#include "security/SecurityTexts.h"
#include "security/TransferFiles.h"
#include "security/TransferValue.h"
#include "security/XmlText.h"

namespace qel::security {

namespace {

bool startsWithDigit(const QString& name)
{
    return !name.isEmpty() && name.front() >= u'0' && name.front() <= u'9';
}

} // namespace

TableDocumentWriter::TableDocumentWriter(XmlNode root, QString table)
    : m_root(root), m_table(std::move(table))
{
}

bool TableDocumentWriter::setColumns(const QStringList& columns, QString& detail)
{
    for (const QString& column : columns) {
        if (!startsWithDigit(column) && !isXmlName(column)) {
            detail = QString::fromLatin1(texts::kNotXmlColumn).arg(m_table, column);
            return false;
        }
    }
    m_columns = columns;
    m_utf8Columns.clear();
    for (const QString& column : columns)
        m_utf8Columns << column.toUtf8();
    return true;
}

bool TableDocumentWriter::appendRow(const QList<QVariant>& values, QString& detail)
{
    XmlNode row = m_root.AppendElement(rowElementName(m_table, m_position));
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString& column = m_columns.at(i);
        if (startsWithDigit(column))
            continue;
        const std::optional<QString> text = transferText(values.value(i));
        if (!text) {
            detail = QString::fromLatin1(texts::kNotTextValue).arg(m_table).arg(m_position).arg(column);
            return false;
        }
        if (const qsizetype bad = firstNonXmlCharacter(*text); bad >= 0) {
            const QString code =
                QStringLiteral("U+%1").arg(text->at(bad).unicode(), 4, 16, QLatin1Char('0')).toUpper();
            detail = QString::fromLatin1(texts::kNotXmlValue).arg(m_table).arg(m_position).arg(column, code);
            return false;
        }
        row.AppendTextElement(m_utf8Columns.at(i), *text);
    }
    ++m_position;
    return true;
}

} // namespace qel::security
