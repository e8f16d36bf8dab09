#pragma once

#include <QString>

// The string-table texts of the management dialogs. They keep their 30 trailing blanks:
// those are part of the stored text and are shown as they are.
namespace DialogMessages {

inline QString WithTrail(const QString &text)
{
    return text + QString(30, u' ');
}

// 64867: asked before the selected books are taken off the account.
inline QString ConfirmDeleteBooks()
{
    return WithTrail(QStringLiteral("确定删除选定书本？"));
}
// 64868: asked before the selected colour pens are deleted.
inline QString ConfirmDeletePens()
{
    return WithTrail(QStringLiteral("确认删除选定的荧光笔？"));
}
// 64875: caption of the name input box.
inline QString InputName()
{
    return WithTrail(QStringLiteral("输入名称"));
}
// 64876: prompt of the pen name input box.
inline QString PenNamePrompt()
{
    return WithTrail(QStringLiteral("请输入荧光笔名称："));
}

} // namespace DialogMessages
