#pragma once
// Every control kind, for forms that use several.
#include "platform/controls/properties.h"
#include "platform/controls/surface.h"
#include "platform/controls/label.h"
#include "platform/controls/button.h"
#include "platform/controls/textbox.h"
#include "platform/controls/frame.h"
#include "platform/controls/line.h"
#include "platform/controls/scrollbar.h"
#include "platform/controls/lists.h"
#include "platform/controls/checkbox.h"
#include "platform/controls/timer.h"
#include "platform/controls/accessible.h"
