#include "ui/DropDownList.h"

namespace qel::app {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool DropDownList::sortsBefore(const QString& left, const QString& right) const
{
    const int collated = m_collator.compare(left, right);
    return collated != 0 ? collated < 0 : left < right;
}

bool DropDownList::beginRefill(const QStringList& inputs)
{
    bool same = !m_stale && m_inputs.size() <= inputs.size();
    for (qsizetype i = 0; same && i < inputs.size(); ++i)
        same = inputs.at(i) == m_inputs.value(i);
    if (same)
        return false;
    clear();
    m_inputs = inputs;
    m_stale = false;
    return true;
}

void DropDownList::forgetInputs()
{
    m_stale = true;
}

void DropDownList::empty()
{
    clear();
    m_stale = true;
}

void DropDownList::addSorted(const QString& text, const QVariant& data)
{
    int position = 0;
    const int items = count();
    while (position < items && !sortsBefore(text, itemText(position)))
        ++position;
    const int selected = currentIndex();
    insertItem(position, text, data);
    // A list that had no selection keeps none (Qt would select the first item of an empty list).
    setCurrentIndex(selected < 0 ? -1 : (selected >= position ? selected + 1 : selected));
}

void DropDownList::clearSelection()
{
    setCurrentIndex(-1);
}

void DropDownList::showPopup()
{
    emit droppingDown();
    QComboBox::showPopup();
}

} // namespace qel::app
