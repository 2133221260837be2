#pragma once
#include "platform/host/host.h"

class QPagedPaintDevice;

namespace zorva {

// Lays a print job out on pages: each text line at its own font size,
// wrapped at the page width, continued on further pages; each image on a
// page of its own, scaled down to fit. Returns the number of pages.
int renderPrintJob(const PrintJob& job, QPagedPaintDevice& device);

} // namespace zorva
