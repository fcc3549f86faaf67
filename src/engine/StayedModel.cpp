#include "engine/StayedModel.h"

StayedModel::StayedModel(QObject *parent) : QAbstractListModel(parent) {}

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
    if (role == ReasonRole)
        return m_reasons.at(index.row());
    return {};
}

QHash<int, QByteArray> StayedModel::roleNames() const
{
    return {{LineRole, "line"}, {ReasonRole, "reason"}};
}

void StayedModel::replaceLines(QStringList lines, QStringList reasons)
{
    beginResetModel();
    m_lines = std::move(lines);
    m_reasons = std::move(reasons);
    endResetModel();
}

void StayedModel::insertLine(int at, const QString &line, const QString &reason)
{
    beginInsertRows({}, at, at);
    m_lines.insert(at, line);
    m_reasons.insert(at, reason);
    endInsertRows();
}

void StayedModel::removeLine(int at)
{
    beginRemoveRows({}, at, at);
    m_lines.remove(at);
    m_reasons.remove(at);
    endRemoveRows();
}

void StayedModel::setReason(int at, const QString &reason)
{
    if (m_reasons.at(at) == reason)
        return;
    m_reasons[at] = reason;
    Q_EMIT dataChanged(index(at), index(at), {ReasonRole});
}
