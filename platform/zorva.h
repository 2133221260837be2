#pragma once
// Everything a window library needs to declare forms and write handlers.
#include "color.h"
#include "controls.h"
#include "form.h"
#include "host.h"
#include "runtime.h"
#include "services.h"
#include "twips.h"
