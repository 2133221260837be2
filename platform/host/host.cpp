/*
 * Keeps the one installed Host that host() hands out and setHost() swaps, and gives registry and
 * page-box defaults: every key missing, every handle invalid, a page box as a plain message box,
 * an input box cancelled.
 */
#include "platform/host/host.h"

#include <utility>

namespace zorva {

namespace {
Host* g_host = nullptr;
}

Host& host()
{
    Q_ASSERT_X(g_host, "zorva::host", "no host installed");
    return *g_host;
}

Host* setHost(Host* h)
{
    // Returns the previous host, so a caller can restore it.
    return std::exchange(g_host, h);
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

bool Host::pageInputBox(QWidget*, const QString&, const QString&, bool, bool* quiet, QString*)
{
    if (quiet)
        *quiet = false;
    return false;
}

} // namespace zorva
