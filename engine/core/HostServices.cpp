/*
 * Keeps the one pointer through which the game reaches its host, and answers with a plain
 * base-class object, built on first use, while that pointer is null.
 */
#include "engine/core/HostServices.h"

#include <chrono>

namespace eng {
namespace {

HostServices& defaults() {
  static HostServices none;
  return none;
}

HostServices* installed = nullptr;

}  // namespace

double HostServices::wallClockSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

HostServices& HostServices::current() {
  return installed ? *installed : defaults();
}

void HostServices::install(HostServices* services) {
  installed = services;
}

}  // namespace eng
