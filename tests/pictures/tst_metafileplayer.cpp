// The metafile player itself, in this process: what it hands libUEMF, whose
// reads neither the sanitizers nor the fuzzer can see.
#include "metafiles.h"
#include "decoders/metafile/metafile.h"

#include <QGuiApplication>
#include <QTest>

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
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestMetafilePlayer t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_metafileplayer.moc"
