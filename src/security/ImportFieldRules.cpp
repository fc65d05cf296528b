#include "security/ImportFieldRules.h"

namespace qel::security {

namespace {

const QString kTimeColumns[] = {QStringLiteral("CREATETIME"), QStringLiteral("MODIFYTIME")};
const QString kQueryColumns[] = {QStringLiteral("USEQ"), QStringLiteral("QNAME"), QStringLiteral("QVALUE"),
                                 QStringLiteral("QOPER"), QStringLiteral("QTYPE")};
const QString kGroupNameColumn = QStringLiteral("GROUPNAME");

template <std::size_t N> bool isOneOf(const QString& name, const QString (&names)[N], Qt::CaseSensitivity cs)
{
    for (const QString& candidate : names) {
        if (name.compare(candidate, cs) == 0)
            return true;
    }
    return false;
}

} // namespace

bool isSkippedField(RowWriter writer, const QString& name, const QString& value)
{
    if (value.isEmpty())
        return true;
    // Only the statement writer upper-cases the name before it looks for the time stamps.
    const Qt::CaseSensitivity timeCase =
        writer == RowWriter::Statement ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return isOneOf(name, kTimeColumns, timeCase) || isOneOf(name, kQueryColumns, Qt::CaseSensitive);
}

bool replacesGroup(RowWriter writer, const QString& name, bool profilesFile)
{
    switch (writer) {
    case RowWriter::Statement:
        return profilesFile && name.compare(kGroupNameColumn, Qt::CaseInsensitive) == 0;
    case RowWriter::FlatRecordset:
        return name.compare(kGroupNameColumn, Qt::CaseInsensitive) == 0;
    case RowWriter::Application:
        return false;
    }
    return false;
}

} // namespace qel::security
