#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The stayed subjects as the aftermath lists them, one row a subject, so that the screen builds
// only the lines in view. It holds its lines and their reasons and says itself what changed in them.
class StayedModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        LineRole = Qt::UserRole + 1, // "name · artist"
        ReasonRole,                  // why the sentence was stayed, as the roll gives it
    };
    Q_ENUM(Role)

    explicit StayedModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    [[nodiscard]] const QStringList &reasons() const { return m_reasons; }
    // The lines and their reasons, in the same order.
    void replaceLines(QStringList lines, QStringList reasons);
    void insertLine(int at, const QString &line, const QString &reason);
    void removeLine(int at);
    void setReason(int at, const QString &reason);

private:
    QStringList m_lines;
    QStringList m_reasons;
};
