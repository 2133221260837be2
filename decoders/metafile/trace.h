#pragma once
// The record trace: a line for each record as it is played, its index, its
// name, its size, and "played" or why it was skipped. For reading by hand
// what the player made of a file (zorva-metafile-decoder --trace).
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zorva::codecs::metafile {

class Trace {
public:
    // `out` null: no trace.
    explicit Trace(std::FILE* out = nullptr) : m_out(out) {}
    explicit operator bool() const { return m_out; }

    // `skipped`: why the record was not played; null: it was.
    void emf(size_t index, uint32_t type, size_t size, const char* skipped = nullptr) const
    {
        if (m_out)
            line(index, emfName(type), size, skipped);
    }
    // The `sub`-th EMF+ record in the comment record `index`.
    void emfPlus(size_t index, size_t sub, uint16_t type, size_t size, const char* skipped = nullptr) const
    {
        if (m_out)
            line(index, sub, emfPlusName(type), size, skipped);
    }
    // `type`: the U_WMR_ type, or -1 for a function no record has.
    void wmf(size_t index, int type, size_t size, const char* skipped = nullptr) const
    {
        if (m_out)
            line(index, wmfName(type), size, skipped);
    }

private:
    static const char* emfName(uint32_t type);
    static const char* wmfName(int type);
    static const char* emfPlusName(uint16_t type);
    void line(size_t index, const char* name, size_t size, const char* skipped) const;
    void line(size_t index, size_t sub, const char* name, size_t size, const char* skipped) const;

    std::FILE* m_out;
};

} // namespace zorva::codecs::metafile
