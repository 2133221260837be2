/*
 * Keeps the device context while a metafile plays and turns its window, viewport and mapping mode
 * into the page transform that full() puts between the world and device transforms. page() picks
 * one of three paths: a placed viewport, a window stretched over the picture, or the fixed scale
 * of a metric mode. The first path works out the viewport's placement on its first call, keeps it
 * in m_placed and reuses it after that. Saved states form a stack of whole State copies, and new
 * objects take the lowest free slot, which m_free tracks.
 */
#include "decoders/metafile/dcstate.h"

#include <algorithm>
#include <cmath>

namespace zorva::codecs::metafile {

// Rejects any coefficient that is not finite or is above 1e12 in size. A determinant this close to
// zero would flatten everything onto a line and leave nothing to invert.
bool finite(const QTransform& t)
{
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v) || std::fabs(v) > 1e12)
            return false;
    return std::fabs(t.determinant()) > 1e-30;
}

void DcState::setDevicePixelsPerMm(double x, double y)
{
    // A size that is zero, negative or not finite falls back to 96 dpi, about 3.78 pixels per mm.
    m_pxPerMmX = x > 0 && std::isfinite(x) ? x : 96 / 25.4;
    m_pxPerMmY = y > 0 && std::isfinite(y) ? y : 96 / 25.4;
}

QTransform DcState::page() const
{
    // The window onto the viewport, in the two modes that scale by them.
    auto scaled = [&](double& sx, double& sy) {
        // The setters here never store a zero extent, so these divisions stay finite.
        sx = m_s.vpExt.x() / m_s.winExt.x();
        sy = m_s.vpExt.y() / m_s.winExt.y();
        if (m_s.mapMode == U_MM_ISOTROPIC) {
            // Isotropic mode keeps the smaller scale on both axes and each axis's own sign, so sx
            // 2, sy -3 become 2, -2.
            const double k = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(k, sx);
            sy = std::copysign(k, sy);
        }
    };
    const bool ownScale = m_s.mapMode == U_MM_ISOTROPIC || m_s.mapMode == U_MM_ANISOTROPIC;
    double sx = 1, sy = 1;
    QPointF vpOrg = m_s.vpOrg;
    // Example: viewport origin (100,50) with extent (-200,400) normalizes to x -100..100, y
    // 50..450. On an 800x600 picture that gives kx 4, ky 1.5 and a shift of (400,-75), which sets
    // the viewport upright over the whole picture.
    if (m_windowFills && m_viewportPlaces && m_s.vpSet && ownScale) {
        scaled(sx, sy);
        if (!m_placed) {
            // Upright, whichever way the viewport's extent runs.
            const QRectF v = QRectF(m_s.vpOrg, QSizeF(m_s.vpExt.x(), m_s.vpExt.y())).normalized();
            const double kx = m_picture.width() / v.width(), ky = m_picture.height() / v.height();
            m_placed = QTransform(kx, 0, 0, ky, -v.x() * kx, -v.y() * ky);
        }
        return QTransform(sx, 0, 0, sy, vpOrg.x() - m_s.winOrg.x() * sx, vpOrg.y() - m_s.winOrg.y() * sy) * *m_placed;
    }
    // The window's extent is stretched over the picture and the viewport origin is ignored.
    // Example: winExt (1000,-500) on an 800x600 picture gives sx 0.8, sy -1.2, or 0.8, -0.8 when
    // isotropic.
    if (m_windowFills) {
        sx = m_picture.width() / m_s.winExt.x();
        sy = m_picture.height() / m_s.winExt.y();
        vpOrg = {0, 0};
        if (m_s.mapMode == U_MM_ISOTROPIC) {
            const double k = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(k, sx);
            sy = std::copysign(k, sy);
        }
    } else {
        // Each metric mode's unit in mm, times pixels per mm, with y negated so that y runs up.
        // LOMETRIC at 96 dpi gives 0.1 × 3.78 ≈ 0.378 pixels per unit. MM_TEXT and unknown modes
        // stay at one pixel per unit.
        const double mm = 1.0 / m_pxPerMmX, mmY = 1.0 / m_pxPerMmY;
        switch (m_s.mapMode) {
        case U_MM_LOMETRIC: sx = 0.1 / mm, sy = -0.1 / mmY; break;
        case U_MM_HIMETRIC: sx = 0.01 / mm, sy = -0.01 / mmY; break;
        case U_MM_LOENGLISH: sx = 0.254 / mm, sy = -0.254 / mmY; break;
        case U_MM_HIENGLISH: sx = 0.0254 / mm, sy = -0.0254 / mmY; break;
        case U_MM_TWIPS: sx = 25.4 / 1440 / mm, sy = -25.4 / 1440 / mmY; break;
        case U_MM_ISOTROPIC:
        case U_MM_ANISOTROPIC: scaled(sx, sy); break;
        default: break;
        }
    }
    return QTransform(sx, 0, 0, sy, vpOrg.x() - m_s.winOrg.x() * sx, vpOrg.y() - m_s.winOrg.y() * sy);
}

void DcState::save()
{
    // Past 4096 copies a save is dropped, so a later restore lands on an older state.
    if (m_saved.size() < 4096)
        m_saved.push_back(m_s);
}

bool DcState::popSaved(int32_t n)
{
    size_t to;
    // Negative n counts back from the top: with three saved, -1 restores m_saved[2] and leaves
    // two. Positive n is 1-based from the bottom: 1 restores the first and empties the stack.
    // Widening to int64 first keeps INT32_MIN from overflowing when negated.
    if (n < 0) {
        if (uint64_t(-int64_t(n)) > m_saved.size())
            return false;
        to = m_saved.size() - size_t(-int64_t(n));
    } else {
        if (n == 0 || uint64_t(n) > m_saved.size())
            return false;
        to = size_t(n) - 1;
    }
    m_s = m_saved[to];
    m_saved.resize(to);
    return true;
}

void DcState::setWindowExt(double x, double y)
{
    if (x != 0 && y != 0)
        m_s.winExt = {x, y};
}

void DcState::setViewportExt(double x, double y)
{
    if (x != 0 && y != 0) {
        m_s.vpExt = {x, y};
        m_s.vpSet = true;
    }
}

void DcState::setWorld(const QTransform& t)
{
    if (finite(t))
        m_s.world = t;
}

void DcState::put(uint32_t i, Object o)
{
    // Indices of 65536 and above are dropped, which bounds how far one record can grow the table.
    // The slots added in between stay None.
    if (i >= (1u << 16))
        return;
    if (i >= m_objects.size())
        m_objects.resize(i + 1);
    m_objects[i] = std::move(o);
}

void DcState::add(Object o)
{
    // No free slot lies below m_free, so the scan starts there. When the table is full it ends at
    // size() and put appends.
    while (m_free < m_objects.size() && m_objects[m_free].kind != Object::None)
        ++m_free;
    put(uint32_t(m_free), std::move(o));
}

void DcState::remove(uint32_t i)
{
    if (i < m_objects.size()) {
        m_objects[i] = Object{};
        // Lowering m_free lets the next add reuse this slot.
        m_free = std::min<size_t>(m_free, i);
    }
}

void DcState::selectStock(uint32_t i)
{
    // Stock indices fall in ranges for brushes, pens, the palette and fonts, and any other index
    // changes nothing. A stock pen is a fresh Pen with only its style and colour set, and the
    // fixed-pitch stock fonts get a monospaced face.
    if (i <= U_NULL_BRUSH) {
        m_s.brush = stockBrush(i);
    } else if (i >= U_WHITE_PEN && i <= U_NULL_PEN) {
        Pen p;
        p.style = i == U_NULL_PEN ? U_PS_NULL : U_PS_SOLID;
        p.color = i == U_WHITE_PEN ? Qt::white : Qt::black;
        m_s.pen = p;
    } else if (i == U_DEFAULT_PALETTE) {
        m_s.palette.reset();
    } else if (i >= U_OEM_FIXED_FONT && i <= U_DEFAULT_GUI_FONT) {
        m_s.font = Font{};
        if (i == U_OEM_FIXED_FONT || i == U_ANSI_FIXED_FONT || i == U_SYSTEM_FIXED_FONT)
            m_s.font.face = QStringLiteral("Courier New");
    }
}

} // namespace zorva::codecs::metafile
