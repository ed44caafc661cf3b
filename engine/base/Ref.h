// Intrusive reference counting with an autorelease pool.
//
// Every engine object that the scene graph shares (nodes, actions, textures, listeners) derives
// from Ref. A factory returns a new object with one reference that the autorelease pool owns; the
// director drains the pool at the end of each frame, so an object nobody retained by then is
// destroyed. Containers (a node's children, the action manager) retain what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  void retain() { ++refCount_; }
  // Destroys the object when the last reference goes.
  void release();
  // Hands one reference to the current autorelease pool; returns this for chaining.
  Ref* autorelease();
  uint32_t referenceCount() const { return refCount_; }

 protected:
  Ref() = default;
  virtual ~Ref();

 private:
  uint32_t refCount_ = 1;
};

class AutoreleasePool {
 public:
  static AutoreleasePool& instance();
  void add(Ref* object) { objects_.push_back(object); }
  // Releases every object added since the last drain. Objects added while draining (a destructor
  // that autoreleases) are released too.
  void drain();
  size_t pending() const { return objects_.size(); }

 private:
  std::vector<Ref*> objects_;
};

// Owning smart pointer for engine code: retains on copy, releases on destruction.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) {  // NOLINT: implicit by design, like a raw pointer
    if (p_) p_->retain();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~RefPtr() {
    if (p_) p_->release();
  }
  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const RefPtr& o) const { return p_ == o.p_; }

 private:
  T* p_ = nullptr;
};

// Makes a new object owned by the autorelease pool, as factories do.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  object->autorelease();
  return object;
}

}  // namespace eng

// Lets makeAutoreleased reach a class's protected or private constructor, so factories can be the
// only way to make it.
#define ENG_FACTORY_ACCESS         \
  template <class T_, class... A_> \
  friend T_* ::eng::makeAutoreleased(A_&&...)
