#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The stayed subjects as the aftermath lists them, one row a subject, so that the screen builds
// only the lines in view. It holds its lines and says itself what changed in them.
class StayedModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LineRole = Qt::UserRole + 1, // "name · artist"
    };
    Q_ENUM(Role)

    explicit StayedModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    void replaceLines(QStringList lines);
    void insertLine(int at, const QString &line);
    void removeLine(int at);

private:
    QStringList m_lines;
};
