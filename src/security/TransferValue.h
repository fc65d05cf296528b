#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace qel::security {

// The text a database value is written as in a transfer file, the same under every locale so that
// the file imports into any database: numbers with '.', date-times in ISO 8601, NULL as empty
// text. nullopt for bytes that are not UTF-8 text, which a text file cannot carry unchanged.
std::optional<QString> transferText(const QVariant& value);

} // namespace qel::security
