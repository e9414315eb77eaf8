#include <gtest/gtest.h>

#include "core/IControl.h"
#include "core/Module.h"

namespace quor {

// Client modules are opaque to the engine; any object will do.
class Module {
public:
    int id = 0;
};

namespace {

class CountingControl : public IControl {
public:
    int releases = 0;
    unsigned int pipesSeenByReleaseData = 99;

    // The helper is protected: managers use it from their loaders.
    static void Report(std::string* buffer, const std::string& message) {
        setErrorBuffer(buffer, message);
    }

private:
    void ReleaseData() override {
        ++releases;
        pipesSeenByReleaseData = getPipeCount();
    }
};

TEST(IControl, PipesAreIndexedAndFreedBeforeReleaseData) {
    CountingControl control;
    EXPECT_EQ(control.getPipe(0), nullptr);

    Pipe* first = control.AddPipe();
    Pipe* second = control.AddPipe();
    EXPECT_EQ(control.getPipe(0), first);
    EXPECT_EQ(control.getPipe(1), second);
    EXPECT_EQ(control.getPipe(2), nullptr);

    Module module;
    first->Attach(&module);
    control.Release();
    EXPECT_EQ(control.releases, 1);
    EXPECT_EQ(control.pipesSeenByReleaseData, 0u);
    EXPECT_EQ(control.getPipe(0), nullptr);
    // The modules themselves are the client's and stay untouched.
    EXPECT_EQ(module.id, 0);
}

TEST(IControl, ErrorBufferIsWrittenOnlyWhenGiven) {
    std::string buffer = "before";
    CountingControl::Report(&buffer, "Error: something");
    EXPECT_EQ(buffer, "Error: something");
    CountingControl::Report(nullptr, "x");  // nothing to write into, nothing happens
}

TEST(ModuleRegistry, RegistersOnPipesInOrderAndFindsTheFirstByExactName) {
    CountingControl control;
    Pipe* pipeA = control.AddPipe();
    Pipe* pipeB = control.AddPipe();
    Module first, second;
    ModuleRegistry registry;

    ModuleRegistration registration{&first, "Beat", {pipeA, pipeB}};
    EXPECT_TRUE(registry.RegisterModule(registration));
    // The same module under the same name again: accepted, attached again.
    EXPECT_TRUE(registry.RegisterModule(registration));
    ModuleRegistration shadowed{&second, "Beat", {pipeB}};
    EXPECT_TRUE(registry.RegisterModule(shadowed));

    EXPECT_EQ(registry.FindModule("Beat"), &first);
    EXPECT_EQ(registry.FindModule("beat"), nullptr);
    EXPECT_EQ(registry.FindModule("Other"), nullptr);
    EXPECT_EQ(pipeA->getModules(), (std::vector<Module*>{&first, &first}));
    EXPECT_EQ(pipeB->getModules(), (std::vector<Module*>{&first, &first, &second}));
}

TEST(ModuleRegistry, RefusesNullModuleOrEmptyNameAndChangesNothing) {
    CountingControl control;
    Pipe* pipe = control.AddPipe();
    Module module;
    ModuleRegistry registry;

    ModuleRegistration noModule{nullptr, "Name", {pipe}};
    ModuleRegistration noName{&module, "", {pipe}};
    EXPECT_FALSE(registry.RegisterModule(noModule));
    EXPECT_FALSE(registry.RegisterModule(noName));
    EXPECT_TRUE(pipe->getModules().empty());
    EXPECT_EQ(registry.getCount(), 0u);

    // Without pipes only the registry entry is added.
    ModuleRegistration bare{&module, "Bare", {}};
    EXPECT_TRUE(registry.RegisterModule(bare));
    EXPECT_EQ(registry.FindModule("Bare"), &module);
    EXPECT_TRUE(pipe->getModules().empty());
}

}  // namespace
}  // namespace quor
