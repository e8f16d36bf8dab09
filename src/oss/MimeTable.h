#pragma once

#include <QString>
#include <QStringList>

// The content types of uploaded files by extension: 177 entries, keyed by the extension
// without the dot in lower case.

// The content type of an extension (any letter case); empty when it is not in the table.
QString MimeTypeOf(const QString &extension);
// The extensions of the table, in its order.
QStringList MimeExtensions();
// The text after the last "." of a file name, lower-cased (the whole name when it has none).
QString ExtensionOf(const QString &fileName);
