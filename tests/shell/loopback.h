/*
 * Serves fixed HTTP replies on the local loopback address so the browser tests can load pages
 * without any outside network. The constructor fills the route table and starts listening on a
 * port the system picks, and url() builds addresses from that port. Each accepted socket is
 * answered from its first request line only. The path picks a Reply, or a 404 when no route
 * matches, and an optional delay query item holds the write back. A Reply with stallAfter set
 * sends only part of its body and keeps the connection open. requests and paths record the traffic
 * so tests can check what the browser fetched.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for the browser tests; it answers a few
// fixed paths and goes when the test ends.
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace zorva::test {

class LoopbackServer : public QObject {
public:
    // Content-Length always states the full body size, even when stallAfter cuts the bytes
    // written, so a stalled reply leaves the client waiting for the rest.
    struct Reply {
        QByteArray body;
        QByteArray type = "text/html; charset=utf-8";
        QByteArray extraHeaders;
        int delayMs = 0;
        qsizetype stallAfter = -1;   // bytes of the body sent before it stalls for good
    };

    LoopbackServer()
    {
        page("/page", "Loopback Page");
        page("/second", "Second Page");
        page("/search", "Search Page");
        routes.insert("/file.txt", {"one two three\n", "text/plain", "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"});
        routes.insert("/dialogs", {"<html><head><title>asking</title></head><body><script>"
                                   "alert('hello from the page');"
                                   "document.title = confirm('go on?') ? 'yes' : 'no';"
                                   "</script></body></html>"});
        // Tries to read a local file behind the user's back.
        routes.insert("/peek", {"<html><head><title>peeking</title></head><body><script>"
                                "fetch('file:///etc/hostname').then(r => r.text())"
                                ".then(() => { document.title = 'read'; }, () => { document.title = 'blocked'; });"
                                "</script></body></html>"});
        // One newConnection signal can stand for several sockets, so all pending ones are drained
        // here. Each socket is then answered from its own readyRead.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
        });
        // With no port given the system chooses one, and url() reads it back, so listening must
        // have succeeded before any url() call.
        server.listen(QHostAddress::LocalHost);
    }

    void page(const QByteArray& path, const QByteArray& title)
    {
        // Every page gets the same solid background and an h1, and its title is what the caption
        // tests compare against.
        routes.insert(path, {"<html><head><title>" + title + "</title></head><body style=\"background:#00C000\"><h1>" + title + "</h1></body></html>"});
    }

    // http://127.0.0.1:port/path; "?delay=ms" holds the answer back.
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

    // Tests may insert or replace routes at any time. answer() looks them up when a request
    // arrives, keyed by the path without its query.
    QHash<QByteArray, Reply> routes;
    int requests = 0;
    QStringList paths;   // of every request, in order

private:
    void answer(QTcpSocket* s)
    {
        // Waits for a complete request line and answers only once per socket, so later readyRead
        // signals carrying headers are ignored.
        if (!s->canReadLine() || s->property("answered").toBool())
            return;
        s->setProperty("answered", true);
        ++requests;
        // "GET /page?delay=400 HTTP/1.1" splits into three parts, and part 1 is the target. A line
        // with no space yields an empty target and so a 404.
        const QList<QByteArray> parts = s->readLine().split(' ');
        const QUrl target(QString::fromLatin1(parts.value(1)));
        paths << target.path();
        // A missing or non-numeric delay reads as 0, so the timer fires on the next pass of the
        // event loop.
        const int delay = QUrlQuery(target).queryItemValue(QStringLiteral("delay")).toInt();
        const auto it = routes.constFind(target.path().toLatin1());
        QByteArray out;
        bool stall = false;
        if (it == routes.constEnd()) {
            out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            stall = it->stallAfter >= 0;
            out = "HTTP/1.1 200 OK\r\nContent-Type: " + it->type + "\r\n" + it->extraHeaders
                + "Content-Length: " + QByteArray::number(it->body.size()) + "\r\nConnection: close\r\n\r\n"
                + (stall ? it->body.left(it->stallAfter) : it->body);
        }
        // The socket may be deleted before the timer fires, for instance when the client hangs up
        // and deleteLater runs, so the lambda checks the guard and not the raw pointer.
        QPointer<QTcpSocket> guard(s);
        QTimer::singleShot(delay, this, [guard, out, stall] {
            if (!guard)
                return;
            guard->write(out);
            // A stalled reply never disconnects, leaving the body short of its Content-Length for
            // as long as the client waits.
            if (!stall)
                guard->disconnectFromHost();
        });
        // Only the first request on a socket gets past the check above, so this connection is made
        // once per socket.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    QTcpServer server;
};

} // namespace zorva::test
