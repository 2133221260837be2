#pragma once
#include "platform/host/host.h"

class QPageLayout;
class QPagedPaintDevice;

namespace zorva {

// Lays a print job out on pages: each text line at its own font size,
// wrapped at the page width, continued on further pages; each image on a
// page of its own, scaled down to fit. Returns the number of pages.
int renderPrintJob(const PrintJob& job, QPagedPaintDevice& device);

// Writes a print job as a PDF file with these pages. The file appears whole
// or not at all: it is written under another name and takes its own only
// once every byte is on the disk. Returns false with the reason otherwise.
bool writePdf(const PrintJob& job, const QString& path, const QPageLayout& layout, int resolution,
              const QString& title, QString* why);

} // namespace zorva
