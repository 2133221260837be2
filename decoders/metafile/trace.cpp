/*
 * Turns record type codes into libUEMF's names and writes one trace line for each record to the
 * stream. The inline methods in the header call these only when a stream is set.
 */
#include "decoders/metafile/trace.h"

#include <cstring>

#include <uemf.h>
#include <upmf.h>
#include <uwmf.h>

namespace zorva::codecs::metafile {

namespace {

// libUEMF's name without its "U_".
const char* bare(const char* name)
{
    // A null name becomes "?", and a name without the prefix is kept whole.
    return name && std::strncmp(name, "U_", 2) == 0 ? name + 2 : name ? name
                                                                      : "?";
}

} // namespace

const char* Trace::emfName(uint32_t type)
{
    // Codes outside libUEMF's EMR range are never looked up.
    return type >= U_EMR_MIN && type <= U_EMR_MAX ? bare(U_emr_names(type)) : "unknown";
}

// The -1 for a function with no record gives "unknown".
const char* Trace::wmfName(int type) { return type >= 0 ? bare(U_wmr_names(type)) : "unknown"; }

const char* Trace::emfPlusName(uint16_t type)
{
    const unsigned kind = type & U_PMR_TYPE_MASK;
    // The name comes from the masked low bits, and it is given only if the record flag is set.
    return type & U_PMR_RECFLAG && kind >= U_PMR_MIN && kind <= U_PMR_MAX ? bare(U_pmr_names(kind)) : "unknown";
}

// An EMF+ line reads "index.sub", for example "12.3 name 40 played".
void Trace::line(size_t index, size_t sub, const char* name, size_t size, const char* skipped) const
{
    if (skipped)
        std::fprintf(m_out, "%zu.%zu %s %zu skipped: %s\n", index, sub, name, size, skipped);
    else
        std::fprintf(m_out, "%zu.%zu %s %zu played\n", index, sub, name, size);
}

void Trace::line(size_t index, const char* name, size_t size, const char* skipped) const
{
    if (skipped)
        std::fprintf(m_out, "%zu %s %zu skipped: %s\n", index, name, size, skipped);
    else
        std::fprintf(m_out, "%zu %s %zu played\n", index, name, size);
}

} // namespace zorva::codecs::metafile
