/*
 * Keeps pending work items in a vector that is consumed by advancing an index rather than by
 * erasing, and compacts or clears it only while taking.
 */
#include "oss/RequestQueue.h"

#include <algorithm>

bool TWorkItem::Matches(const TWorkItem &) const
{
    return false;
}

QString TWorkItem::Description() const
{
    return QStringLiteral("Request");
}

void TRequestQueue::Append(std::unique_ptr<TWorkItem> item)
{
    m_slots.push_back(std::move(item));
}

TRequestQueue::TTaken TRequestQueue::Take()
{
    TTaken taken;
    while (m_index < m_slots.size() && !m_slots[m_index])
        ++m_index;
    if (m_index >= m_slots.size())
        return taken;
    // Every slot before m_index is empty at this point, so after the empty slots are removed the
    // next item is at 0; for example, 200 slots with the index at 150 are packed.
    if (m_slots.size() > kPackLength && m_index >= m_slots.size() * 3 / 4) {
        m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), nullptr), m_slots.end());
        m_index = 0;
        taken.Packed = true;
    }
    taken.Item = std::move(m_slots[m_index]);
    ++m_index;
    if (m_index == m_slots.size()) {
        taken.Emptied = true;
        m_slots.clear();
        m_index = 0;
    }
    return taken;
}

void TRequestQueue::Clear()
{
    while (!m_slots.empty())
        m_slots.pop_back();
    m_index = 0;
}
