#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class RosterModel;
Q_MOC_INCLUDE("engine/RosterModel.h")

// How far a run has got, as the roster shows it: the row being struck, the share done and the
// time left, estimated from the strikes so far.
class RunProgress : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The roster the run goes through; its marked, present rows are struck in order.
    Q_PROPERTY(RosterModel *model READ model WRITE setModel NOTIFY modelChanged)
    // The 1-based sentence being carried out, 0 outside a run; and how many the run holds.
    Q_PROPERTY(int sentence READ sentence WRITE setSentence NOTIFY sentenceChanged)
    Q_PROPERTY(int total READ total WRITE setTotal NOTIFY totalChanged)
    // The roster row of the sentence being carried out, -1 when there is none.
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)
    Q_PROPERTY(qreal fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY progressChanged)

public:
    explicit RunProgress(QObject *parent = nullptr);

    [[nodiscard]] RosterModel *model() const { return m_model; }
    [[nodiscard]] int sentence() const { return m_sentence; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] int currentRow() const { return m_currentRow; }
    [[nodiscard]] qreal fraction() const { return fractionDone(m_sentence, m_total); }
    [[nodiscard]] QString timeLeft() const { return m_timeLeft; }

    void setModel(RosterModel *model);
    void setSentence(int sentence);
    void setTotal(int total);

    // The share of the run done while the given sentence is carried out: the strikes before it.
    [[nodiscard]] static qreal fractionDone(int sentence, int total);
    // The milliseconds left after `done` of `total` strikes took `elapsedMs`, at the same pace;
    // none before the first strike has been made.
    [[nodiscard]] static std::optional<qint64> estimateRemaining(qint64 elapsedMs, int done, int total);
    // "LESS THAN A MINUTE LEFT", "ABOUT 12 MINUTES LEFT", "ABOUT 1 HOUR 5 MINUTES LEFT"; empty for none.
    [[nodiscard]] static QString timeLeftText(std::optional<qint64> remainingMs);
    // The row of the nth (1-based) marked row a present subject holds, searching on from `from`,
    // the row of an earlier sentence (sentences only move forward); -1 when there is none.
    [[nodiscard]] static int rowOfSentence(const RosterModel &model, int sentence, int fromSentence, int fromRow);

Q_SIGNALS:
    void modelChanged();
    void sentenceChanged();
    void totalChanged();
    void currentRowChanged();
    void progressChanged();

private:
    void updateRow();
    void updateEstimate();

    QPointer<RosterModel> m_model;
    int m_sentence = 0;
    int m_total = 0;
    int m_currentRow = -1;
    // The sentence whose row m_currentRow is, where the next search starts.
    int m_rowSentence = 0;
    QString m_timeLeft;
    QElapsedTimer m_clock;
    // The sentence the clock started on.
    int m_clockSentence = 0;
};
