/*
 * Keeps the open-file dialog's filter, file name and title, converts the pipe-separated filter
 * into the host dialog's ";;" form, and runs the modal dialog through the host. A process-wide end
 * check, installed through setEndCheck, runs just before and just after the dialog. showOpen
 * replaces the file name only when the host returns a non-empty choice.
 */
#include "platform/controls/commondialog.h"
#include "platform/host/host.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace zorva {

namespace {
// Shared by every CommonDialog and null until setEndCheck installs one; while it is null, checkEnd
// does nothing.
CommonDialog::EndCheck g_endCheck = nullptr;

void checkEnd()
{
    if (g_endCheck)
        g_endCheck();
}
} // namespace

void CommonDialog::setEndCheck(EndCheck check)
{
    g_endCheck = check;
}

CommonDialog::CommonDialog(const char* name, QObject* parent) : QObject(parent)
{
    setObjectName(QString::fromLatin1(name));
}

QString CommonDialog::fileTitle() const
{
    return m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).fileName();
}

QString CommonDialog::hostFilter() const
{
    // Matches "*" optionally followed by ".ext", so "Text (*.txt; *)" yields both "*.txt" and "*".
    static const QRegularExpression patternWord(QStringLiteral(R"(\*(\.[^\s,;|()]*)?)"));
    QStringList entries;
    bool everything = false;
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    // Parts pair up as description then patterns: "Text (*.txt)|*.txt|All|*.*" gives "Text
    // (*.txt)" and "All (*.*)", and "*.*" stops "All files (*)" being added. An empty Filter
    // yields no entry, so the result is only "All files (*)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        const QString given = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
        if (!given.isEmpty()) {
            patterns = given.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
        } else if (!m_defaultPatterns.isEmpty()) {
            patterns = m_defaultPatterns;
        } else {
            for (auto it = patternWord.globalMatch(description); it.hasNext();)
                patterns << it.next().captured();
        }
        // The shown text is the description without a pattern list of its own.
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren >= 0)
            description = description.left(paren).trimmed();
        else if (given.isEmpty() && m_defaultPatterns.isEmpty())
            description.clear();   // it was nothing but patterns
        if (patterns.isEmpty())
            continue;
        if (patterns.contains(QStringLiteral("*")) || patterns.contains(QStringLiteral("*.*")))
            everything = true;
        // A bare "*.bas" with no pattern part and no default patterns becomes "*.bas (*.bas)".
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    if (!everything)
        entries << QStringLiteral("All files (*)");
    return entries.join(QStringLiteral(";;"));
}

bool CommonDialog::showOpen()
{
    // The dialog opens in the folder of the current FileName; with no FileName, the host picks the
    // folder.
    const QString folder = m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
    checkEnd();
    const QString chosen = host().openFileName(m_title, hostFilter(), folder);
    // The program may have been ended while the dialog was open.
    checkEnd();
    if (chosen.isEmpty())
        return false;
    m_fileName = chosen;
    return true;
}

} // namespace zorva
