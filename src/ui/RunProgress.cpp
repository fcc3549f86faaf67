/*
 * Follows a run through the roster: which row is being struck, what share is done and roughly how
 * long is left. The model, the sentence number and the total come in through setters, which store
 * the value and then refresh the row, the estimate or both. The row search resumes from the last
 * row found, and the time estimate counts only strikes finished since the clock started.
 */
#include "RunProgress.h"

#include "engine/RosterModel.h"

#include <cmath>

RunProgress::RunProgress(QObject *parent) : QObject(parent) {}

void RunProgress::setModel(RosterModel *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // A new roster starts the search again.
        connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
            m_rowSentence = 0;
            updateRow();
        });
    }
    // The remembered row belongs to the previous model; zero sends the next search to the top.
    m_rowSentence = 0;
    Q_EMIT modelChanged();
    updateRow();
}

void RunProgress::setSentence(int sentence)
{
    if (m_sentence == sentence)
        return;
    // The clock starts with the first sentence this view sees of a run (a view made mid-run times
    // only the strikes it saw) and stops outside one.
    if (sentence <= 0 || sentence < m_clockSentence) {
        m_clock.invalidate();
        m_clockSentence = 0;
    }
    if (sentence > 0 && !m_clock.isValid()) {
        m_clock.start();
        m_clockSentence = sentence;
    }
    m_sentence = sentence;
    Q_EMIT sentenceChanged();
    updateRow();
    updateEstimate();
}

void RunProgress::setTotal(int total)
{
    if (m_total == total)
        return;
    m_total = total;
    Q_EMIT totalChanged();
    updateEstimate();
}

qreal RunProgress::fractionDone(int sentence, int total)
{
    if (total <= 0 || sentence <= 0)
        return 0;
    // The sentence in hand is not done yet: sentence 3 of 8 gives 2 / 8 = 0.25. The bound holds
    // the result at 1 if the sentence runs past the total.
    return qBound(0.0, qreal(sentence - 1) / total, 1.0);
}

std::optional<qint64> RunProgress::estimateRemaining(qint64 elapsedMs, int done, int total)
{
    if (done <= 0 || total <= 0 || elapsedMs < 0)
        return std::nullopt;
    const int left = qMax(0, total - done);
    // Average time per finished strike times those left: 60000 ms for 3 of 8 gives 20000 * 5 =
    // 100000 ms.
    return qint64(std::llround(double(elapsedMs) / done * left));
}

QString RunProgress::timeLeftText(std::optional<qint64> remainingMs)
{
    if (!remainingMs)
        return {};
    // Rounds to the nearest minute: 29999 ms is less than a minute, 30000 ms is already about 1,
    // and 5400000 ms is 90, shown as 1 HOUR 30 MINUTES.
    const qint64 minutes = std::llround(double(*remainingMs) / 60000.0);
    if (minutes < 1)
        return QStringLiteral("LESS THAN A MINUTE LEFT");
    const auto unit = [](qint64 n, const char *word) {
        return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(word)).arg(n == 1 ? QString() : QStringLiteral("S"));
    };
    if (minutes < 60)
        return QStringLiteral("ABOUT %1 LEFT").arg(unit(minutes, "MINUTE"));
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QStringLiteral("ABOUT %1 LEFT").arg(unit(hours, "HOUR"));
    return QStringLiteral("ABOUT %1 %2 LEFT").arg(unit(hours, "HOUR"), unit(rest, "MINUTE"));
}

int RunProgress::rowOfSentence(const RosterModel &model, int sentence, int fromSentence, int fromRow)
{
    if (sentence <= 0)
        return -1;
    // Sentences move forward; a sentence before the last one found searches from the top.
    int seen = fromSentence;
    int row = fromRow;
    if (fromSentence <= 0 || fromRow < 0 || sentence < fromSentence) {
        seen = 0;
        row = -1;
    }
    const int rows = model.rowCount();
    // Counts rows that are marked and not absent. With rows marked, unmarked, marked but absent,
    // marked, sentence 2 is row 3. The count is tested before the row advances, so asking again
    // for the same sentence stays on its row.
    while (seen < sentence && ++row < rows) {
        const QModelIndex index = model.index(row);
        if (model.data(index, RosterModel::MarkedRole).toBool() && !model.data(index, RosterModel::AbsentRole).toBool())
            ++seen;
    }
    // The row check also rejects a remembered row that lies past the end of the model.
    return seen == sentence && row < rows ? row : -1;
}

void RunProgress::updateRow()
{
    int row = -1;
    if (m_model && m_sentence > 0) {
        row = rowOfSentence(*m_model, m_sentence, m_rowSentence, m_currentRow);
        // This and m_currentRow are the pair the next search resumes from; after a failed search,
        // zero forces a start from the top.
        m_rowSentence = row >= 0 ? m_sentence : 0;
    } else {
        m_rowSentence = 0;
    }
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged();
}

void RunProgress::updateEstimate()
{
    const int done = m_sentence - m_clockSentence;
    // Includes the sentence in hand. With a total of 10, the clock started at 4 and sentence 6 in
    // hand, done is 2 and left is 5, so the estimate works with a total of 7 and not 10.
    const int left = m_total - (m_sentence - 1);
    const auto remaining = m_clock.isValid() ? estimateRemaining(m_clock.elapsed(), done, done + left) : std::nullopt;
    m_timeLeft = timeLeftText(remaining);
    Q_EMIT progressChanged();
}
