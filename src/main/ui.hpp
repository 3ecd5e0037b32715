// The UI thread's event loop and the one thread-safe door onto it.
#pragma once

#include <functional>

#include "main/result.hpp"

namespace zn::ui {

// Connects to the display and prepares the toolkit. Fails when there is no display.
Result<bool> init(int& argc, char**& argv);

// Runs the event loop on the calling (main) thread until quit().
void run();

// Leaves the event loop. UI thread only.
void quit();

// Runs `task` on the UI thread soon. The only way other threads reach window, web view or tray.
void dispatch(std::function<void()> task);

}  // namespace zn::ui
