/*
 * Presents two parallel string lists, owned elsewhere, as a flat Qt list: the lines set the row
 * count, and reasons are looked up by the same index.
 */
#include "engine/StayedModel.h"

StayedModel::StayedModel(const QStringList &lines, QObject *parent) : QAbstractListModel(parent), m_lines(lines) {}

int StayedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant StayedModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == LineRole || role == Qt::DisplayRole)
        return m_lines.at(index.row());
    // With no reasons set, or fewer reasons than lines, the row gives an empty string.
    if (role == ReasonRole)
        return m_reasons && index.row() < m_reasons->size() ? m_reasons->at(index.row()) : QString();
    return {};
}

QHash<int, QByteArray> StayedModel::roleNames() const
{
    return {{LineRole, "line"}, {ReasonRole, "reason"}};
}
