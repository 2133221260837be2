#pragma once
// Zeroed memory for a large buffer, asked for in 2 MB pages where the system
// has them (transparent huge pages). A decoder touches such buffers once;
// in a virtual machine a first touch of 4 KB pages cost some 15 us each,
// as long as the decode itself.
#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVA_PAGEBUFFER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVA_PAGEBUFFER_HEAP 1
#endif
#endif

namespace zorva::codecs {

class PageBuffer {
public:
    PageBuffer() = default;
    // Throws std::bad_alloc.
    explicit PageBuffer(size_t bytes)
    {
        if (!bytes)
            return;
#ifdef ZORVA_PAGEBUFFER_HEAP
        // Under AddressSanitizer, from the heap, where overruns are seen.
        m_base = m_data = new uint8_t[bytes]();
        m_size = bytes;
        return;
#endif
        constexpr size_t Huge = size_t(2) << 20;
        // Large ones start on a huge page's edge, so that all of them can be one.
        const size_t extra = bytes >= Huge ? Huge : 0;
        if (bytes > SIZE_MAX - extra - Huge)
            throw std::bad_alloc();
        m_mapped = bytes + extra;
        void* p = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_base = static_cast<uint8_t*>(p);
        m_data = extra ? reinterpret_cast<uint8_t*>((uintptr_t(m_base) + Huge - 1) & ~(uintptr_t(Huge) - 1)) : m_base;
        m_size = bytes;
        if (extra)
            ::madvise(m_data, size_t(m_base + m_mapped - m_data), MADV_HUGEPAGE);
    }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    PageBuffer(PageBuffer&& o) noexcept { *this = static_cast<PageBuffer&&>(o); }
    PageBuffer& operator=(PageBuffer&& o) noexcept
    {
        if (this != &o) {
            release();
            m_base = o.m_base;
            m_data = o.m_data;
            m_size = o.m_size;
            m_mapped = o.m_mapped;
            o.m_base = o.m_data = nullptr;
            o.m_size = o.m_mapped = 0;
        }
        return *this;
    }
    ~PageBuffer() { release(); }

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    template <class T> T* as() const { return reinterpret_cast<T*>(m_data); }

private:
    void release()
    {
#ifdef ZORVA_PAGEBUFFER_HEAP
        delete[] m_base;
#else
        if (m_base)
            ::munmap(m_base, m_mapped);
#endif
        m_base = m_data = nullptr;
    }
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_mapped = 0;
};

} // namespace zorva::codecs
