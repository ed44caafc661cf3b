#include "game/app/HostEntry.h"

#include <memory>

#include "engine/base/Log.h"
#include "game/app/AppShell.h"

namespace {
std::unique_ptr<AppShell> g_app;
}

void tattooStudioHostEntry(JNIEnv* /*env: not used*/) {
  eng::log(eng::LogPriority::Debug, "main", "tattooStudioHostEntry: creating AppShell");
  g_app.reset();  // the application base allows one instance at a time
  g_app = std::make_unique<AppShell>();
}

void tattooStudioHostExit() {
  g_app.reset();
}
