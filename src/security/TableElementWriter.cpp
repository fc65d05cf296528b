#include "security/TableElementWriter.h"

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

bool TableElementWriter::setColumns(const QStringList& columns, QString& detail)
{
    for (const QString& column : columns) {
        if (!startsWithDigit(column) && !isXmlName(column)) {
            detail = QString::fromLatin1(texts::kNotXmlColumn).arg(m_table, column);
            return false;
        }
    }
    m_columns = columns;
    m_texts = QStringList(columns.size());
    return true;
}

bool TableElementWriter::take(qint64 position, const QList<QVariant>& values, QString& detail)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString& column = m_columns.at(i);
        if (startsWithDigit(column))
            continue; // left out of the file
        std::optional<QString> text = transferText(values.value(i));
        if (!text) {
            detail = QString::fromLatin1(texts::kNotTextValue).arg(m_table).arg(position).arg(column);
            return false;
        }
        if (const qsizetype bad = firstNonXmlCharacter(*text); bad >= 0) {
            const QString code =
                QStringLiteral("U+%1").arg(text->at(bad).unicode(), 4, 16, QLatin1Char('0')).toUpper();
            detail = QString::fromLatin1(texts::kNotXmlValue).arg(m_table).arg(position).arg(column, code);
            return false;
        }
        m_texts[i] = std::move(*text);
    }
    m_position = position;
    return true;
}

void TableElementWriter::startRow()
{
    m_file.startElement(rowElementName(m_table, m_position));
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (!startsWithDigit(m_columns.at(i)))
            m_file.textElement(m_columns.at(i), m_texts.at(i));
    }
}

void TableElementWriter::endRow()
{
    m_file.endElement();
}

qsizetype TableElementWriter::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace qel::security
