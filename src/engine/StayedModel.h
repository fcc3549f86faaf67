#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The stayed subjects as the aftermath lists them, one row a subject, so that the screen builds
// only the lines in view. It reads the engine's own list; the engine says what changed.
class StayedModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LineRole = Qt::UserRole + 1, // "name · artist"
    };
    Q_ENUM(Role)

    StayedModel(const QStringList &lines, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void beginListReset() { beginResetModel(); }
    void endListReset() { endResetModel(); }
    void beginLineInserted(int at) { beginInsertRows({}, at, at); }
    void endLineInserted() { endInsertRows(); }
    void beginLineRemoved(int at) { beginRemoveRows({}, at, at); }
    void endLineRemoved() { endRemoveRows(); }

private:
    const QStringList &m_lines;
};
