#include "platform/statements/services.h"
#include "platform/runtime/form.h"
#include "platform/runtime/runtime.h"

#include <QCoreApplication>
#include <QLocale>

namespace zorva {

namespace {
Host* g_host = nullptr;
}

Host& host()
{
    Q_ASSERT_X(g_host, "zorva::host", "no host installed");
    // A handler still running after End (it raised the event that ended the
    // program) reaches the host no more.
    rt().leaveIfEnded();
    return *g_host;
}

Host* setHost(Host* h)
{
    return std::exchange(g_host, h);
}

QString AppInfo::path() const
{
    return QCoreApplication::applicationDirPath();
}

long Host::regOpenKey(quint32, const QString&, quint32, quint32, RegKey* key)
{
    if (key)
        *key = 0;
    return RegFileNotFound;
}

long Host::regQueryValue(RegKey, const QString&, quint32*, char*, quint32*)
{
    return RegInvalidHandle;
}

long Host::regCloseKey(RegKey)
{
    return RegInvalidHandle;
}

int Host::pageMessageBox(QWidget*, const QString& text, int style, const QString& title, bool, bool* quiet)
{
    if (quiet)
        *quiet = false;
    return messageBox(text, style, title);
}

AppInfo& app()
{
    static AppInfo info;
    return info;
}

int msgBox(const QString& text, int style, const QString& title)
{
    const int r = host().messageBox(text, style, title.isEmpty() ? app().title : title);
    rt().leaveIfEnded();
    return r;
}

void beep(int times)
{
    for (int i = 0; i < times; ++i)
        host().beep();
}

bool tryLaunch(const QString& commandLine, WindowState state)
{
    // An empty command line names no program: nothing to ask the host.
    if (commandLine.trimmed().isEmpty())
        return false;
    return host().launch(commandLine, state, nullptr);
}

void launch(const QString& commandLine, WindowState state)
{
    QString why;
    if (commandLine.trimmed().isEmpty() || !host().launch(commandLine, state, &why)) {
        QString text = QStringLiteral("\"%1\" could not be started.").arg(commandLine);
        if (!why.isEmpty())
            text += QLatin1Char(' ') + why;
        msgBox(text, MsgError);
    }
}

void openDocument(const QString& fileOrUrl)
{
    host().openDocument(fileOrUrl);
}

namespace {
// The locale's long time format without its time-zone name.
QString timeFormatOf(const QLocale& locale)
{
    const QString f = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    out = out.trimmed();
    if (!out.contains(QLatin1Char('s')))
        out = QStringLiteral("HH:mm:ss");
    return out;
}
} // namespace

QString timeText(const QTime& t)
{
    // The clock asks many times a second: keep the format of the last locale.
    static QString localeName;
    static QString format;
    const QLocale locale;
    if (locale.name() != localeName || format.isEmpty()) {
        localeName = locale.name();
        format = timeFormatOf(locale);
    }
    return locale.toString(t, format);
}

QString currentTimeText()
{
    return timeText(host().now().time());
}

void setClipboardText(const QString& text)
{
    host().setClipboardText(text);
}

Printer& printer()
{
    static Printer p;
    return p;
}

void Printer::print(const QString& text)
{
    // A text with line breaks prints as several lines.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& line : t.split(QLatin1Char('\n')))
        m_job.append(PrintItem{PrintItem::Kind::Text, line, m_fontSize, {}});
}

void Printer::endDoc()
{
    if (m_job.isEmpty())
        return;
    const PrintJob job = std::exchange(m_job, {});
    host().print(job);
}

void Printer::printForm(Form& form)
{
    PrintItem page;
    page.kind = PrintItem::Kind::Image;
    page.image = form.client()->grab().toImage();
    host().print(PrintJob{page});
}

} // namespace zorva
