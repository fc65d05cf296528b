#pragma once

#include <QStyledItemDelegate>

namespace qel::registry {

// Lets a cell be edited in place while never storing what was typed.
class DiscardingEditDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
};

} // namespace qel::registry
