#include "eo/ExportFileName.h"

namespace qel::eo {

namespace {

constexpr QChar kReplacement = QLatin1Char('_');
constexpr auto kEodExtension = ".eod";

bool mustBeReplaced(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
           c.category() == QChar::Other_Control;
}

} // namespace

QString exportFileName(const QStringList& names)
{
    QString fileName = names.join(QLatin1Char('.')) + QLatin1String(kEodExtension);
    for (QChar& c : fileName) {
        if (mustBeReplaced(c))
            c = kReplacement;
    }
    return fileName;
}

QString withExtension(const QString& fileName, const QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString pathInFolder(const QString& folder, const QString& fileName)
{
    return folder.isEmpty() ? fileName : folder + QLatin1Char('/') + fileName;
}

} // namespace qel::eo
