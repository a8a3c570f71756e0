#include <gtest/gtest.h>

#include <string>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSObjectFactory.h"

using namespace tessera;

namespace {

struct Made : Ref {
    explicit Made(std::string by) : by(std::move(by)) {}
    std::string by;
};

Ref* makeA() { return (new Made("A"))->autorelease(); }
Ref* makeB() { return (new Made("B"))->autorelease(); }

std::string creator(Ref* obj) { return obj ? static_cast<Made*>(obj)->by : std::string("null"); }

// Registered during static initialisation, as the widgets and readers do.
const ObjectFactory::TypeEntry s_staticEntry("ObjectFactoryTest.Static", &makeA);

class ObjectFactoryTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    ObjectFactory* factory = ObjectFactory::getInstance();
};

} // namespace

TEST_F(ObjectFactoryTest, StaticEntryIsRegisteredBeforeMain) {
    Ref* obj = factory->createObject("ObjectFactoryTest.Static");
    EXPECT_EQ(creator(obj), "A");
    // The creator autoreleased it and the factory kept no reference.
    EXPECT_EQ(obj->getReferenceCount(), 1u);
}

TEST_F(ObjectFactoryTest, FirstRegistrationWins) {
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Twice", &makeA));
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Twice", &makeB));
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Twice")), "A");
}

// A look-up of an unknown name used to leave an empty entry behind that made the
// later registration a no-op.
TEST_F(ObjectFactoryTest, UnknownNameDoesNotBlockLaterRegistration) {
    EXPECT_EQ(factory->createObject("ObjectFactoryTest.Late"), nullptr);
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Late", &makeB));
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Late")), "B");
    EXPECT_EQ(factory->createObject(""), nullptr);
}

TEST_F(ObjectFactoryTest, FunctionPointerIsPreferredOverCallable) {
    int callableRuns = 0;
    ObjectFactory::InstanceFunc callable = [&callableRuns]() -> Ref* {
        ++callableRuns;
        return (new Made("callable"))->autorelease();
    };

    ObjectFactory::TypeEntry both("ObjectFactoryTest.Both", callable);
    both._fun = &makeA;
    factory->registerType(both);
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Both")), "A");
    EXPECT_EQ(callableRuns, 0);

    // A script-defined reader registers with a callable only.
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Script", callable));
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Script")), "callable");
    EXPECT_EQ(callableRuns, 1);

    // An entry with neither creator yields null.
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Empty", ObjectFactory::InstanceFunc()));
    EXPECT_EQ(factory->createObject("ObjectFactoryTest.Empty"), nullptr);
}

TEST_F(ObjectFactoryTest, CreatorMayRegisterMoreTypes) {
    // Registering from inside a creator may rehash the map under createObject.
    static ObjectFactory* s_factory = factory;
    factory->registerType(ObjectFactory::TypeEntry("ObjectFactoryTest.Grower", +[]() -> Ref* {
        for (int i = 0; i < 200; ++i)
            s_factory->registerType(ObjectFactory::TypeEntry(
                "ObjectFactoryTest.Grown" + std::to_string(i), ObjectFactory::InstanceFunc(&makeB)));
        return makeA();
    }));
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Grower")), "A");
    EXPECT_EQ(creator(factory->createObject("ObjectFactoryTest.Grown199")), "B");
}
