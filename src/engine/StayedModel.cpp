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
    return {};
}

QHash<int, QByteArray> StayedModel::roleNames() const
{
    return {{LineRole, "line"}};
}

void StayedModel::replaceLines(QStringList lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void StayedModel::insertLine(int at, const QString &line)
{
    beginInsertRows({}, at, at);
    m_lines.insert(at, line);
    endInsertRows();
}

void StayedModel::removeLine(int at)
{
    beginRemoveRows({}, at, at);
    m_lines.remove(at);
    endRemoveRows();
}
