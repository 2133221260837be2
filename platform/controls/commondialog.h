#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

namespace zorva {

// The open-file dialog control: nothing on the window; ShowOpen asks the
// host's dialog. Filter is kept as the program wrote it ("description|
// pattern|..."); the host is given its own form of it.
class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(QString FileTitle READ fileTitle)
public:
    explicit CommonDialog(const char* name, QObject* parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString& f) { m_filter = f; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& f) { m_fileName = f; }
    QString fileTitle() const;
    QString dialogTitle() const { return m_title; }
    void setDialogTitle(const QString& t) { m_title = t; }

    // What an entry with a description and no pattern lists; without these,
    // the patterns its description names.
    void setDefaultPatterns(const QStringList& p) { m_defaultPatterns = p; }

    // ShowOpen, modal. False when cancelled: FileName and FileTitle stay as they were.
    bool showOpen();

    // Run before and after the modal dialog: the runtime installs what
    // leaves the calling handler when the program has ended.
    using EndCheck = void (*)();
    static void setEndCheck(EndCheck check);

    // Filter as the host's dialog takes it: "description (patterns)" entries
    // joined by ";;", with "All files (*)" last unless an entry lists everything.
    QString hostFilter() const;

private:
    QString m_filter;
    QString m_fileName;
    QString m_title = QStringLiteral("Open");
    QStringList m_defaultPatterns;
};

} // namespace zorva
