#pragma once
// EMF+ records, which Office and GDI+ write inside an enhanced metafile's
// comments, played onto the EMF player's painter one comment at a time,
// against a state kept from comment to comment: the object table (with
// objects continued over several records), saved states and containers,
// the world and page transforms and the clip. Every length and count is
// checked against the record before it is used.
#include "decoders/codecs/codecs.h"
#include "decoders/metafile/trace.h"

#include <QSizeF>
#include <QTransform>

#include <memory>

class QPainter;

namespace zorva::codecs {
class Budget;
}

namespace zorva::codecs::metafile {

class EmfPlus {
public:
    // `device`: the enhanced metafile's device units (its reference
    // device's pixels, which are EMF+'s device units too) to the painter's
    // pixels, over a picture of `picture` pixels. `painter` null: the state
    // is kept and nothing drawn.
    EmfPlus(QPainter* painter, const QTransform& device, QSizeF picture, Budget& budget);
    ~EmfPlus();
    EmfPlus(const EmfPlus&) = delete;
    EmfPlus& operator=(const EmfPlus&) = delete;

    // The records of the comment record `index`: its bytes after the "EMF+"
    // identifier. Each record is traced, played or why not.
    void play(Bytes records, const Trace& trace, size_t index);
    // Whether the EMF records met now only stand in for the EMF+ drawing
    // (there was an EMF+ header, and no GetDC since the last EMF+ record):
    // those are not played.
    bool hidesGdi() const;

    // The comment identifier that marks EMF+ records.
    static constexpr uint32_t Identifier = 0x2B464D45;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zorva::codecs::metafile
