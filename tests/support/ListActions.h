#pragma once

#include <QComboBox>
#include <QStringList>

#include <gtest/gtest.h>

namespace qel::test {

// What a list does when the user drops it down and closes it again.
inline void dropDown(QComboBox* list)
{
    list->showPopup();
    list->hidePopup();
}

// What a list does when the user picks one of its items.
inline void choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setCurrentIndex(index);
    emit list->activated(index);
}

inline QStringList items(const QComboBox* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

} // namespace qel::test
