// The registration store: keys as registry paths, compared without case; a tree removed with
// everything below it and nothing beside it; the default value told from a missing one; and
// the store's file under its own root, away from the programs' profiles.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/profile/registration_store.h"
#include "temp_dir.h"

using plat::RegistrationStore;

TEST(RegistrationStore, KeysAreRegistryPaths) {
    kova_test::TempDir root;
    RegistrationStore store(root.path());
    EXPECT_EQ(store.path(), root.path() + "/registrations/profile.ini");
    ASSERT_TRUE(store.SetValue("CLSID\\{A}", {}, "control"));
    ASSERT_TRUE(store.SetValue("CLSID\\{A}\\InprocServer32", {}, "/lib/a.so"));
    ASSERT_TRUE(store.SetValue("CLSID\\{A}\\InprocServer32", "ThreadingModel", "Apartment"));
    ASSERT_TRUE(store.CreateKey("CLSID\\{A}\\Control"));
    ASSERT_TRUE(store.SetValue("CLSID\\{A}x", {}, "a neighbour with the same start"));
    ASSERT_TRUE(store.SetValue("CLSID\\{B}\\InprocServer32", {}, "/lib/b.so"));

    EXPECT_EQ(store.GetValue("clsid\\{a}\\inprocserver32"), "/lib/a.so");
    EXPECT_EQ(store.GetValue("CLSID\\{A}\\InprocServer32", "threadingmodel"), "Apartment");
    EXPECT_EQ(store.GetValue("CLSID\\{A}\\Control"), "");
    EXPECT_FALSE(store.GetValue("CLSID\\{A}\\Control", "Missing"));
    EXPECT_FALSE(store.GetValue("CLSID\\{C}"));
    std::vector<std::string> below = store.SubKeys("CLSID");
    std::sort(below.begin(), below.end());
    EXPECT_EQ(below, (std::vector<std::string>{"{A}", "{A}x", "{B}"}));
    EXPECT_EQ(store.SubKeys("CLSID\\{A}"), (std::vector<std::string>{"InprocServer32", "Control"}));

    ASSERT_TRUE(store.DeleteTree("clsid\\{A}"));
    EXPECT_FALSE(store.KeyExists("CLSID\\{A}"));
    EXPECT_FALSE(store.KeyExists("CLSID\\{A}\\InprocServer32"));
    EXPECT_FALSE(store.KeyExists("CLSID\\{A}\\Control"));
    EXPECT_TRUE(store.KeyExists("CLSID\\{A}x"));
    EXPECT_EQ(store.GetValue("CLSID\\{B}\\InprocServer32"), "/lib/b.so");
    EXPECT_TRUE(store.DeleteTree("CLSID\\{Nothing}"));

    // Another object over the same root sees what this one wrote.
    EXPECT_EQ(RegistrationStore(root.path()).Keys(), store.Keys());
}

TEST(RegistrationStore, ValuesCannotMakeKeysOfTheirOwn) {
    kova_test::TempDir root;
    RegistrationStore store(root.path());
    ASSERT_TRUE(store.SetValue("K", {}, "x\n[CLSID\\{EVIL}\\InprocServer32]\n=str:/tmp/evil.so"));
    ASSERT_TRUE(store.SetValue("K", "a]\n[b", "y"));
    EXPECT_EQ(RegistrationStore(root.path()).Keys(), (std::vector<std::string>{"K"}));
    EXPECT_EQ(store.GetValue("K"), "x\n[CLSID\\{EVIL}\\InprocServer32]\n=str:/tmp/evil.so");
}
