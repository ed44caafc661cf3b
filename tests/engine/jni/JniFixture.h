// A Java stand-in installed as the process's VM for one test, with a record of every static call
// that reaches it. Every test ends by checking that it leaked no local reference or pinned string
// and that the stand-in saw no JNI misuse; a test that provokes misuse clears it itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jni/JavaStandIn.h"
#include "engine/jni/JniSupport.h"

namespace eng::jni::test {

using Value = JavaStandIn::Value;

inline constexpr const char* kFacade = "com/sdk/promolux/PromoluxVantri";

struct ObservedCall {
  std::string className, name, signature;
  std::vector<Value> args;
  bool operator==(const ObservedCall&) const = default;
};

class JniFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setJavaVM(java.vm());
    java.setCallObserver([this](const std::string& cls, const std::string& name,
                                const std::string& sig, const std::vector<Value>& args) {
      calls.push_back({cls, name, sig, args});
    });
  }

  void TearDown() override {
    setJavaVM(nullptr);
    const auto stats = java.stats();
    EXPECT_EQ(stats.localRefs, 0u) << "local references leaked";
    EXPECT_EQ(stats.pinnedStrings, 0u) << "string characters not released";
    EXPECT_EQ(java.problems(), std::vector<std::string>{});
  }

  // Bridge code's shape for a void method: look up, call, drop the class reference.
  template <class... Args>
  bool callVoid(const char* name, const char* signature, Args... args) {
    StaticMethodInfo info;
    if (!getStaticMethodInfo(info, kFacade, name, signature)) return false;
    info.env->CallStaticVoidMethod(info.classID, info.methodID, args...);
    info.env->DeleteLocalRef(info.classID);
    return true;
  }

  // Bridge code's shape for a string method; "<lookup failed>" when the method is not there.
  std::string callString(const char* name) {
    StaticMethodInfo info;
    if (!getStaticMethodInfo(info, kFacade, name, "()Ljava/lang/String;")) return "<lookup failed>";
    auto s = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
    std::string text = jstringToUtf8(info.env, s);
    info.env->DeleteLocalRef(s);
    info.env->DeleteLocalRef(info.classID);
    return text;
  }

  JavaStandIn java;
  std::vector<ObservedCall> calls;
};

}  // namespace eng::jni::test
