#pragma once
// Everything a window library needs to declare forms and write handlers.
#include "platform/runtime/color.h"
#include "platform/controls/controls.h"
#include "platform/runtime/form.h"
#include "platform/host/host.h"
#include "platform/runtime/runtime.h"
#include "platform/host/services.h"
#include "platform/runtime/twips.h"
