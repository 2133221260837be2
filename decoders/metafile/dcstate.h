#pragma once
// The device context as GDI keeps it while a metafile plays: the drawing
// state, its saved copies, the object table, and the mapping from logical
// units to picture pixels.
#include "decoders/metafile/objects.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <vector>

namespace zorva::codecs::metafile {

struct State {
    Pen pen;
    Brush brush;
    Font font;
    Palette palette;   // none: the default palette
    QColor textColor = Qt::black, bkColor = Qt::white;
    bool opaqueBk = true;
    int textAlign = 0;
    // Text without advances of its own: the space after each character, and
    // that spread over the break characters, in logical units.
    double charExtra = 0, breakExtra = 0;
    int breakCount = 0;
    Qt::FillRule fill = Qt::OddEvenFill;
    int rop2 = U_R2_COPYPEN;
    int mapMode = U_MM_TEXT;
    int arcDir = U_AD_COUNTERCLOCKWISE;
    int stretchMode = U_STRETCH_ANDSCANS;
    double miterLimit = 10;
    QPointF winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    bool vpSet = false;   // the file has set the viewport
    QTransform world;
    QPointF cur;
    std::optional<QPainterPath> clip;   // in picture pixels
    uint64_t clipId = 0;                // which clip that is: 0 none
};

// Whether `t` can place anything: finite, not huge, not flat.
bool finite(const QTransform& t);

class DcState {
public:
    explicit DcState(QSizeF picture) : m_picture(picture) {}

    State& s() { return m_s; }
    const State& s() const { return m_s; }

    // Logical units to picture pixels, given how the picture's own frame is
    // reached: for an enhanced metafile its device, for a Windows metafile
    // its window, which fills the picture.
    void setDevice(const QTransform& t) { m_device = t; }
    const QTransform& device() const { return m_device; }
    QSizeF picture() const { return m_picture; }
    void setWindowFillsPicture(bool on) { m_windowFills = on; }
    // A Windows metafile that sets a viewport in a mapping mode of its own:
    // its window onto its viewport, and the viewport as it is when it is
    // first drawn through onto the picture; later changes to the viewport
    // move the drawing within it.
    void setViewportPlaces(bool on) { m_viewportPlaces = on; }
    void setDevicePixelsPerMm(double x, double y);
    QTransform page() const;
    QTransform full() const { return m_s.world * page() * m_device; }

    void save();
    void setWindowOrg(double x, double y) { m_s.winOrg = {x, y}; }
    void setWindowExt(double x, double y);
    void setViewportOrg(double x, double y)
    {
        m_s.vpOrg = {x, y};
        m_s.vpSet = true;
    }
    void setViewportExt(double x, double y);
    void setWorld(const QTransform& t);

    // The object table.
    Object* object(uint32_t i) { return i < m_objects.size() && m_objects[i].kind != Object::None ? &m_objects[i] : nullptr; }
    void put(uint32_t i, Object o);
    // Windows metafiles: a new object takes the lowest free place.
    void add(Object o);
    void remove(uint32_t i);
    // `i`: a stock object's index, U_STOCK_OBJECT set.
    void selectStock(uint32_t i);
    // The selected palette.
    const std::vector<QRgb>& palette() const { return m_s.palette ? *m_s.palette : defaultPalette(); }
    // What a bitmap's colours index, by its colour usage: the selected
    // palette for DIB_PAL_COLORS, none (colours themselves) otherwise.
    const std::vector<QRgb>* indexedBy(uint32_t usage) const { return usage == U_DIB_PAL_COLORS ? &palette() : nullptr; }
    // The selected palette, to change; none while the default one is.
    std::vector<QRgb>* selectedPalette() { return m_s.palette.get(); }
    // The palette at `i` in the object table, to change.
    std::vector<QRgb>* paletteAt(uint32_t i)
    {
        Object* o = object(i);
        return o && o->kind == Object::PaletteKind ? o->palette.get() : nullptr;
    }

protected:
    // Back to a saved state (negative: that many back; positive: the n-th
    // saved); false when there is none such.
    bool popSaved(int32_t n);

    QSizeF m_picture;
    State m_s;

private:
    QTransform m_device;
    bool m_windowFills = false;
    bool m_viewportPlaces = false;
    mutable std::optional<QTransform> m_placed;   // the viewport onto the picture, once drawn through
    double m_pxPerMmX = 96 / 25.4, m_pxPerMmY = 96 / 25.4;
    std::vector<State> m_saved;
    std::vector<Object> m_objects;
    size_t m_free = 0;   // no free place lies below it
};

} // namespace zorva::codecs::metafile
