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
        ReasonRole,                  // why the sentence was stayed, as the roll gives it
    };
    Q_ENUM(Role)

    StayedModel(const QStringList &lines, QObject *parent = nullptr);
    // The reasons, in the order of the lines; kept beside them by the same owner.
    void setReasons(const QStringList *reasons) { m_reasons = reasons; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void beginListReset() { beginResetModel(); }
    void endListReset() { endResetModel(); }
    void beginLineInserted(int at) { beginInsertRows({}, at, at); }
    void endLineInserted() { endInsertRows(); }
    void beginLineRemoved(int at) { beginRemoveRows({}, at, at); }
    void endLineRemoved() { endRemoveRows(); }
    void reasonChanged(int at) { Q_EMIT dataChanged(index(at), index(at), {ReasonRole}); }

private:
    const QStringList &m_lines;
    const QStringList *m_reasons = nullptr;
};
