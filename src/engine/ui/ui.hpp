#pragma once
// The whole UI: canvases, rect transforms, widgets, the event system, drawing and the builder.
#include "engine/ui/builder.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/pointer_event.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_text.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
