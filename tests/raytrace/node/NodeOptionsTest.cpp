// The render node's command line, its allow list and the strict address texts they share with the
// distributed ray tracer.

#include "raytrace/node/NodeOptions.h"
#include "raytrace/plugin/core/LumoAddress.h"

#include <gtest/gtest.h>

namespace ka::testing {
namespace {

using lumo::AllowList;
using lumo::NodeOptions;

TEST(NodeAddressTexts, OnlyFourPartsAndPortsInRange)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7f000001u}, {"0.0.0.0", true, 0}, {"255.255.255.255", true, 0xffffffffu},
        {"1.2.3.4;port=1", false, 0},     {"1.2.3", false, 0},  {"1.2.3.4.5", false, 0},
        {"1.2.3.256", false, 0},          {"1.2.3.0004", false, 0}, {" 1.2.3.4", false, 0},
        {"1..3.4", false, 0},             {"", false, 0},       {"1.2.3.4 ", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t a = 0;
        EXPECT_EQ(lumo::ParseIpv4(c.text, &a), c.ok) << c.text;
        // The number is compared only for accepted texts; what a refusal leaves in the output is
        // not pinned down here.
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
    }
    // 0 and 65536 sit just outside the accepted range, and "1e3" must not pass as its leading
    // digit. With a null output, a refusal must not write through the pointer.
    for (const char* bad : {"0", "65536", "70000", "+80", "80 ", "", "1e3", "123456"})
        EXPECT_FALSE(lumo::ParsePort(bad, nullptr)) << bad;
    int port = 0;
    EXPECT_TRUE(lumo::ParsePort("65535", &port));
    EXPECT_EQ(port, 65535);
}

TEST(NodeAllowList, NetworksAndHosts)
{
    AllowList list;
    std::string error;
    ASSERT_TRUE(list.Parse("127.0.0.1/32,10.1.0.0/16,192.168.5.7", &error)) << error;
    // A host given without a prefix length is written back as a /32 network.
    EXPECT_EQ(list.Text(), "127.0.0.1/32,10.1.0.0/16,192.168.5.7/32");
    EXPECT_TRUE(list.Allows(0x7f000001u));
    EXPECT_FALSE(list.Allows(0x7f000002u));
    EXPECT_TRUE(list.Allows(0x0a01ff03u));
    EXPECT_FALSE(list.Allows(0x0a02ff03u));
    EXPECT_TRUE(list.Allows(0xc0a80507u));
    // Prefix length 0 compares no bits and so admits every address. A mask made by shifting needs
    // care here, since shifting a 32-bit value by 32 is undefined in C++.
    ASSERT_TRUE(list.Parse("0.0.0.0/0", &error));
    EXPECT_TRUE(list.Allows(0x01020304u));
    for (const char* bad : {"127.0.0.1/33", "127.0.0.1/", "10.0.0.0/8,", "localhost", "10.0.0.0/-1", ""})
        EXPECT_FALSE(list.Parse(bad, &error)) << bad;
    EXPECT_TRUE(list.Allows(0x01020304u)) << "a refused text leaves the list as it was";
}

TEST(NodeCommandLine, DefaultsValuesAndRefusals)
{
    NodeOptions defaults;
    std::string error;
    ASSERT_TRUE(defaults.Parse({}, &error)) << error;
    EXPECT_EQ(defaults.address, 0x7f000001u);
    EXPECT_EQ(defaults.port, 6789);
    EXPECT_FALSE(defaults.name.empty());
    EXPECT_TRUE(defaults.allow.Allows(0x7f000001u));
    EXPECT_FALSE(defaults.allow.Allows(0xc0a80001u)) << "loopback only unless told";
    EXPECT_EQ(defaults.rateWindowSeconds, 10);
    EXPECT_EQ(defaults.rateFloor, 1024);

    NodeOptions o;
    ASSERT_TRUE(o.Parse({"--listen", "0.0.0.0:7000", "--name", "left", "--allow", "192.168.0.0/16", "--threads", "3",
                         "--rate-window", "2", "--rate-floor", "500"},
                        &error))
        << error;
    EXPECT_EQ(o.address, 0u);
    EXPECT_EQ(o.port, 7000);
    EXPECT_EQ(o.name, "left");
    EXPECT_EQ(o.threads, 3);
    EXPECT_EQ(o.rateWindowSeconds, 2);
    EXPECT_EQ(o.rateFloor, 500);
    EXPECT_TRUE(o.allow.Allows(0xc0a80101u));

    // Covers a missing port, a host name instead of an address, an option without its value, an
    // overlong name, an unknown option, and numbers that are zero or not numeric.
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "127.0.0.1"},         {"--listen", "127.0.0.1:70000"}, {"--listen", "host:80"},
        {"--name"},                        {"--name", std::string(512, 'n')}, {"--allow", "everyone"},
        {"--threads", "0"},                {"--port", "80"},                {"--rate-window", "0"},
        {"--rate-floor", "fast"},
    };
    for (const auto& arguments : refused) {
        NodeOptions r;
        EXPECT_FALSE(r.Parse(arguments, &error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace ka::testing
