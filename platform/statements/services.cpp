#include "platform/statements/services.h"
#include "platform/runtime/runtime.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

namespace zorva {

namespace {
// A handler still running after End (it raised the event that ended the
// program) reaches the host no more.
Host& reach()
{
    rt().leaveIfEnded();
    return host();
}
} // namespace

QString AppInfo::path() const
{
    return QCoreApplication::applicationDirPath();
}

AppInfo& app()
{
    static AppInfo info;
    return info;
}

int msgBox(const QString& text, int style, const QString& title)
{
    const int r = reach().messageBox(text, style, title.isEmpty() ? app().title : title);
    rt().leaveIfEnded();
    return r;
}

void beep(int times)
{
    for (int i = 0; i < times; ++i)
        reach().beep();
}

bool tryLaunch(const QString& commandLine, WindowState state)
{
    // An empty command line names no program: nothing to ask the host.
    if (commandLine.trimmed().isEmpty())
        return false;
    return reach().launch(commandLine, state, nullptr);
}

void launch(const QString& commandLine, WindowState state)
{
    QString why;
    if (commandLine.trimmed().isEmpty() || !reach().launch(commandLine, state, &why)) {
        QString text = QStringLiteral("\"%1\" could not be started.").arg(commandLine);
        if (!why.isEmpty())
            text += QLatin1Char(' ') + why;
        msgBox(text, MsgError);
    }
}

void openDocument(const QString& fileOrUrl)
{
    reach().openDocument(fileOrUrl);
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
    return timeText(reach().now().time());
}

void setClipboardText(const QString& text)
{
    reach().setClipboardText(text);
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
    reach().print(job);
}

void Printer::printForm(QWidget& area)
{
    PrintItem page;
    page.kind = PrintItem::Kind::Image;
    page.image = area.grab().toImage();
    reach().print(PrintJob{page});
}

} // namespace zorva
