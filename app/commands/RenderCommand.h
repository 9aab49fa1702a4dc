#pragma once
#include "app/commands/Command.h"

// "render": one page of the window as a picture.
TCommand RenderCommand();
