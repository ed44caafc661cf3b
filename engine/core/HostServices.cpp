/*
 * Keeps one process-wide pointer to the host's services and falls back to a shared default object
 * while it is null.
 */
#include "engine/core/HostServices.h"

namespace eng {
namespace {

HostServices& defaults() {
  static HostServices none;
  return none;
}

HostServices* installed = nullptr;

}  // namespace

HostServices& HostServices::current() {
  return installed ? *installed : defaults();
}

void HostServices::install(HostServices* services) {
  installed = services;
}

}  // namespace eng
