#pragma once
// Everything a window library needs to declare forms and write handlers.
#include "platform/base/color.h"
#include "platform/controls/controls.h"
#include "platform/runtime/form.h"
#include "platform/host/host.h"
#include "platform/runtime/runtime.h"
#include "platform/statements/services.h"
#include "platform/base/twips.h"
