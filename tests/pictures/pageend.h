#pragma once
// Bytes placed so that they end where a page no one may read begins: a read
// past them faults, in code the sanitizers do not see (the decoders carry
// UBSan alone, and libUEMF nothing).
#include "decoders/codecs/codecs.h"

#include <QByteArray>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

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
    zorva::codecs::Bytes bytes() const { return {m_data, m_size}; }

private:
    uint8_t* m_map = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_len = 0, m_page = 0, m_size = 0;
};
