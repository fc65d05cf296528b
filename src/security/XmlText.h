#pragma once

#include <QString>

namespace qel::security {

// The position of the first character that an XML 1.0 document cannot hold (control characters
// other than tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates); -1 if none.
qsizetype firstNonXmlCharacter(const QString& text);

// Whether `name` can stand as an element name: a letter or '_' first, then letters, digits, '_',
// '-' and '.'.
bool isXmlName(const QString& name);

} // namespace qel::security
