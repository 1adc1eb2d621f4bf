// Pictures handed over by the clipboard or a drop, in the core's terms.
#pragma once

#include <QSize>
#include <cstdint>

#include "platform.h"

class QMimeData;

// Whether the data names a local picture file or carries picture data; cheap
// enough to ask while a drag passes over the window.
bool offersPicture(const QMimeData& data);
// The first local picture file the data names; else its picture data, decoded
// under the same checks as a picture file opened beside a canvas of canvasSize and
// drawn over the back colour (0x00BBGGRR); else nothing.
SharedPicture sharedPicture(const QMimeData& data, std::int32_t backColor, QSize canvasSize);
