#pragma once

#include <QString>

// Qt's own texts in Chinese: loads "qtbase_zh_CN.qm" from folder (Qt's translations
// folder when empty) and installs it on the running application, so the standard
// buttons, menus and dialogs of Qt read "确定", "取消"... True when the file was found and
// installed. Once per application: a later call finds the installed translator and gives
// true.
bool InstallChineseTranslations(const QString &folder = {});
