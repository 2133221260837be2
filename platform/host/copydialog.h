#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zorva {

struct CopyProgress;

// How a long copy goes: the file, a bar, the bytes done and the rate, and
// Cancel. Closing it (Escape, the close box) cancels too. It ends itself
// when the copy has ended, or at once when cancelled.
class CopyDialog : public QDialog {
    Q_OBJECT
public:
    CopyDialog(CopyProgress& progress, const QString& source, const QString& target, QWidget* parent = nullptr);
    // The text under the bar for done of total bytes after some seconds.
    static QString amountText(qint64 done, qint64 total, double seconds);
    void reject() override;
private:
    void poll();
    CopyProgress& m_progress;
    QLabel* m_amount;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QTimer m_poll;
    QElapsedTimer m_clock;
};

} // namespace zorva
