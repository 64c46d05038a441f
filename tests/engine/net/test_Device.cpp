/*
 * Checks how a setting picks the reported network kind, and how a device identifier is made:
 * stable for one data directory, different for another, and replaceable by a setting. The
 * identifier is read through whichever Environment is current, so those calls sit inside a Scope.
 */
#include <gtest/gtest.h>

#include "testkit/EngineFixture.h"
#include "testkit/TempDir.h"
#include "engine/io/Environment.h"
#include "engine/net/DeviceInfo.h"
#include "engine/net/Reachability.h"

using namespace engine;

namespace {

TEST(Reachability, SettingSelectsTheNetworkKind) {
    struct Case {
        const char* value;  // nullptr: no setting
        NetworkReachability expected;
    };
    const Case cases[] = {
        {nullptr, NetworkReachability::ReachableViaLocalAreaNetwork},
        {"wifi", NetworkReachability::ReachableViaLocalAreaNetwork},
        {"mobile", NetworkReachability::ReachableViaCarrierDataNetwork},
        {"none", NetworkReachability::NotReachable},
        {"satellite", NetworkReachability::ReachableViaLocalAreaNetwork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Settings s;
        // A null value leaves the key unset. Unset and unknown values such as "satellite" both
        // count as a local network, so only "none" switches the network off.
        if (c.value) s.Set(Reachability::kSettingKey, c.value);
        EXPECT_EQ(Reachability::FromSettings(s), c.expected);
    }
}

TEST(DeviceInfo, IdentifierIsStablePerInstallationAndOverridable) {
    testkit::TempDir a("dev-a"), b("dev-b"), pkg("dev-pkg");
    auto envA = Environment::ForDesktop(pkg.Path(), a.Path());
    // Shares the package directory with envA and differs only in the data directory, which is what
    // must make the two identifiers differ.
    auto envB = Environment::ForDesktop(pkg.Path(), b.Path());
    std::string idA, idB;
    {
        Environment::Scope scope(*envA);
        idA = DeviceInfo::UniqueIdentifier();
        EXPECT_EQ(DeviceInfo::UniqueIdentifier(), idA);
        // Set after the identifier was already read twice, so an earlier result must not hide the
        // override.
        envA->GetSettings().Set(DeviceInfo::kSettingKey, "fixed-id");
        EXPECT_EQ(DeviceInfo::UniqueIdentifier(), "fixed-id");
    }
    {
        Environment::Scope scope(*envB);
        idB = DeviceInfo::UniqueIdentifier();
    }
    EXPECT_EQ(idA.size(), 32u);
    EXPECT_EQ(idA.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(idA, idB);
    EXPECT_FALSE(DeviceInfo::MachineId().empty());
    EXPECT_NE(DeviceInfo::Derive("m1", "/x"), DeviceInfo::Derive("m2", "/x"));
}

}  // namespace
