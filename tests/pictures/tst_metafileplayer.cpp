// The metafile player itself, in this process: what it hands libUEMF, whose
// reads neither the sanitizers nor the fuzzer can see.
#include "metafiles.h"
#include "decoders/metafile/metafile.h"

#include <QGuiApplication>
#include <QTest>

#include <cstdio>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

using namespace zorva::codecs;

namespace {

// The bytes placed so that they end where a page no one may read begins: a
// read past them faults.
class AtPageEnd {
public:
    explicit AtPageEnd(const QByteArray& bytes)
    {
        m_page = size_t(sysconf(_SC_PAGESIZE));
        m_len = (size_t(bytes.size()) / m_page + 2) * m_page;
        void* m = mmap(nullptr, m_len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return;
        m_map = static_cast<uint8_t*>(m);
        mprotect(m_map + m_len - m_page, m_page, PROT_NONE);
        m_data = m_map + m_len - m_page - size_t(bytes.size());
        std::memcpy(m_data, bytes.constData(), size_t(bytes.size()));
        m_size = size_t(bytes.size());
    }
    ~AtPageEnd()
    {
        if (m_map)
            munmap(m_map, m_len);
    }
    AtPageEnd(const AtPageEnd&) = delete;
    AtPageEnd& operator=(const AtPageEnd&) = delete;
    Bytes bytes() const { return {m_data, m_size}; }

private:
    uint8_t* m_map = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_len = 0, m_page = 0, m_size = 0;
};

// The trace of drawing `file` at 200 x 100, a line for each record.
QStringList traced(const QByteArray& file, bool wmf)
{
    std::FILE* out = std::tmpfile();
    if (!out)
        return {};
    traceMetafiles(out);
    const Bytes b{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
    if (wmf)
        decodeWmf(b, 200, 100);
    else
        decodeEmf(b, 200, 100);
    traceMetafiles(nullptr);
    std::rewind(out);
    QByteArray text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, qsizetype(n));
    std::fclose(out);
    return QString::fromLatin1(text).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestMetafilePlayer : public QObject {
    Q_OBJECT
private slots:
    // Records of the least size libUEMF takes, as the last bytes of the file.
    void shortRecordAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("file");
        for (const auto& [name, file] : metafiles::shortLastRecords())
            QTest::addRow("%s", qPrintable(name)) << file;
    }
    void shortRecordAtTheEnd()
    {
        QFETCH(QByteArray, file);
        const AtPageEnd at(file);
        QVERIFY(at.bytes().data);
        // No end record: damaged, and read no further than its last byte.
        QCOMPARE(decodeEmf(at.bytes(), 200, 100).fault, Fault::Damaged);
    }

    // An empty region selected as the clip, in its 16 bytes, still resets it.
    void emptyClipRegionResetsTheClip()
    {
        metafiles::Emf e = metafiles::emfStart();
        metafiles::emfPenBrush(e, 5, 0, Qt::black, 0, QColor(0, 160, 0));
        e.rec(30, {300, 300, 1500, 1200});   // INTERSECTCLIPRECT: the left half
        e.rec(75, {0, 5});                   // EXTSELECTCLIPRGN: none, RGN_COPY
        e.rec(43, {0, 0, 3000, 1500});
        const QByteArray file = e.bytes();
        const Image img = decodeEmf({reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())}, 200, 100);
        QCOMPARE(img.fault, Fault::None);
        QCOMPARE(QColor::fromRgba(img.pixels[50 * 200 + 150]), QColor(0, 160, 0));
    }

    // With the trace on, a line for each record drawn: its index, its name,
    // its size, and that it was played or why not.
    void traceTellsEachRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("wmf");
        QTest::addColumn<QString>("line");
        // After the six records of emfStart(), the header being the first.
        metafiles::Emf e = metafiles::emfStart();
        e.rec(16, {0});                      // SETMAPPERFLAGS
        e.rec(43, {0, 0, 3000, 1500});       // RECTANGLE
        e.rec(71, {0, 0, 0, 0, 0, 0});       // FILLRGN without its region's header
        e.rec(3, {0, 0, 0, 0, 1000});        // POLYGON of a thousand points it lacks
        const QByteArray emf = e.bytes();
        QTest::newRow("emf header") << emf << false << "0 EMR_HEADER 88 played";
        QTest::newRow("emf not drawn") << emf << false << "7 EMR_SETMAPPERFLAGS 12 skipped: not drawn yet";
        QTest::newRow("emf played") << emf << false << "8 EMR_RECTANGLE 24 played";
        QTest::newRow("emf too short") << emf << false << "9 EMR_FILLRGN 32 skipped: too short";
        QTest::newRow("emf unsafe") << emf << false << "10 EMR_POLYGON 28 skipped: fails libUEMF's checks";
        QTest::newRow("emf end") << emf << false << "11 EMR_EOF 20 played";
        // After the four records of wmfStart().
        metafiles::Wmf w = metafiles::wmfStart();
        w.rec(0x0105, {0});                      // SetRelAbs
        w.rec(0x0999, {0});                      // no record's function
        w.rec(0x041B, {1200, 2700, 300, 300});   // Rectangle
        const QByteArray wmf = w.bytes();
        QTest::newRow("wmf played") << wmf << true << "0 WMR_SETMAPMODE 8 played";
        QTest::newRow("wmf not drawn") << wmf << true << "4 WMR_SETRELABS 8 skipped: not drawn yet";
        QTest::newRow("wmf unknown") << wmf << true << "5 unknown 8 skipped: no record has this function";
        QTest::newRow("wmf shape") << wmf << true << "6 WMR_RECTANGLE 14 played";
        QTest::newRow("wmf end") << wmf << true << "7 WMR_EOF 6 played";
    }
    void traceTellsEachRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, wmf);
        QFETCH(QString, line);
        const QStringList lines = traced(file, wmf);
        const int index = line.section(u' ', 0, 0).toInt();
        QVERIFY2(index < lines.size(), qPrintable(lines.join(u'\n')));
        QCOMPARE(lines[index], line);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestMetafilePlayer t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_metafileplayer.moc"
