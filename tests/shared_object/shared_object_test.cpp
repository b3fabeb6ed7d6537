// The libraries the browser control links go into a shared object that loads and runs.
#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(SharedObject, TheControlsLibrariesLoadAsASharedObject) {
    void* handle = ::dlopen(KOVA_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Probe = int (*)();
    const auto probe = reinterpret_cast<Probe>(::dlsym(handle, "KovaSharedObjectProbe"));
    ASSERT_NE(probe, nullptr) << ::dlerror();
    EXPECT_EQ(probe(), 1);
    // Never unloaded, as language libraries are not: the sanitizers' reports keep its names.
}
