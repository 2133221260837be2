/*
 * Shows a running copy's progress from the CopyProgress it shares with the copying thread. A 100
 * ms timer reads the atomic counters to draw the bar and the amount line. It closes the dialog
 * once finished is set: Rejected if the watcher abandoned the copy, Accepted otherwise. Cancel,
 * Escape and the close box all go through reject, which asks the progress to abandon and closes at
 * once unless the copy is already committing.
 */
#include "platform/host/copydialog.h"
#include "platform/host/copy.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorva {

CopyDialog::CopyDialog(CopyProgress& progress, const QString& source, const QString& target, QWidget* parent)
    : QDialog(parent), m_progress(progress)
{
    setObjectName(QStringLiteral("copyProgress"));
    setWindowTitle(QStringLiteral("Zorva File Copy"));
    setModal(true);
    auto* what = new QLabel(QStringLiteral("Copying %1\nto %2").arg(QFileInfo(source).fileName(), QFileInfo(target).absolutePath()), this);
    what->setTextFormat(Qt::PlainText);
    what->setWordWrap(true);
    m_bar = new QProgressBar(this);
    // The bar counts in thousandths so any byte count fits an int: 250 MB done of 1 GB gives 250.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("amount"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &CopyDialog::reject);
    auto* box = new QVBoxLayout(this);
    box->addWidget(what);
    box->addWidget(m_bar);
    box->addWidget(m_amount);
    box->addWidget(m_cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    m_clock.start();
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &CopyDialog::poll);
    m_poll.start();
    // Polled once here so the bar and text show figures before the first tick, 100 ms later.
    poll();
}

QString CopyDialog::amountText(qint64 done, qint64 total, double seconds)
{
    const QLocale l;
    QString text = QStringLiteral("%1 of %2").arg(l.formattedDataSize(done), l.formattedDataSize(total));
    // The rate is bytes done over elapsed seconds: 50 MB after 2 s shows 25 MB/s. Under 0.2 s no
    // rate is shown.
    if (seconds > 0.2)
        text += QStringLiteral(", %1/s").arg(l.formattedDataSize(qint64(double(done) / seconds)));
    return text;
}

void CopyDialog::poll()
{
    if (m_progress.finished) {
        m_poll.stop();
        // Abandoned means the copy was cancelled and leaves the target alone, so the dialog ends
        // Rejected; any other end is Accepted.
        done(m_progress.abandoned() ? Rejected : Accepted);
        return;
    }
    const qint64 done = m_progress.done, total = m_progress.total;
    // done*1000/total is capped at 1000 should done run past total; a total of 0 shows an empty
    // bar.
    m_bar->setValue(total > 0 ? int(std::min<qint64>(1000, done * 1000 / total)) : 0);
    // Once cancel is set the amount line is left alone, so the "Finishing..." set by reject stays.
    if (!m_progress.cancel)
        m_amount->setText(amountText(done, total, m_clock.elapsed() / 1000.0));
}

void CopyDialog::reject()
{
    // Closed at once, even with the copy stuck in a read: it leaves the
    // target alone from now on and clears up when it ends. Only a copy
    // already taking the target's place is waited for.
    if (m_progress.abandon()) {
        m_poll.stop();
        QDialog::reject();
        return;
    }
    // abandon failed because the copy is committing, so the dialog stays open with Cancel disabled
    // until poll sees finished.
    m_cancel->setEnabled(false);
    m_amount->setText(QStringLiteral("Finishing..."));
}

} // namespace zorva
