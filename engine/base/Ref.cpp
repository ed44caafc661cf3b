/*
 * Deletes objects when their count reaches zero and lets a pool hold references until drained.
 */
#include "engine/base/Ref.h"

#include <cassert>

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
  assert(refCount_ > 0);
  if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::instance().add(this);
  return this;
}

AutoreleasePool& AutoreleasePool::instance() {
  static AutoreleasePool pool;
  return pool;
}

void AutoreleasePool::drain() {
  while (!objects_.empty()) {
    std::vector<Ref*> batch;
    // Swapping first lets destructors add to objects_ while the loop walks batch.
    batch.swap(objects_);
    for (Ref* object : batch) object->release();
  }
}

}  // namespace eng
