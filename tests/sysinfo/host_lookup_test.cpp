// The host section on Linux asks no name service. This test program puts its
// own getifaddrs and its own name-service functions in front of the C
// library's (an executable's definitions take precedence over a shared
// library's): the interfaces are the test's, and every question to a name
// service is counted and answered with "not found".
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "sysinfo/socket_info.h"

namespace {

std::atomic<int> nameServiceQuestions{0};

struct FakeInterface {
    const char* Name;
    int Family;
    const char* Address;
    bool Up;
};
std::vector<FakeInterface> interfaces;
std::vector<ifaddrs> nodes;
std::vector<sockaddr_in> addresses4;
std::vector<sockaddr_in6> addresses6;

}  // namespace

extern "C" {

int getifaddrs(ifaddrs** list) noexcept {
    nodes.assign(interfaces.size(), ifaddrs{});
    addresses4.assign(interfaces.size(), sockaddr_in{});
    addresses6.assign(interfaces.size(), sockaddr_in6{});
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        const FakeInterface& f = interfaces[i];
        ifaddrs& n = nodes[i];
        n.ifa_next = i + 1 < interfaces.size() ? &nodes[i + 1] : nullptr;
        n.ifa_name = const_cast<char*>(f.Name);
        n.ifa_flags = f.Up ? IFF_UP : 0;
        if (f.Family == AF_INET) {
            addresses4[i].sin_family = AF_INET;
            inet_pton(AF_INET, f.Address, &addresses4[i].sin_addr);
            n.ifa_addr = reinterpret_cast<sockaddr*>(&addresses4[i]);
        } else if (f.Family == AF_INET6) {
            addresses6[i].sin6_family = AF_INET6;
            inet_pton(AF_INET6, f.Address, &addresses6[i].sin6_addr);
            n.ifa_addr = reinterpret_cast<sockaddr*>(&addresses6[i]);
        }
    }
    *list = nodes.empty() ? nullptr : nodes.data();
    return 0;
}

void freeifaddrs(ifaddrs*) noexcept {}

int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
    ++nameServiceQuestions;
    return EAI_NONAME;
}

hostent* gethostbyname(const char*) {
    ++nameServiceQuestions;
    return nullptr;
}

hostent* gethostbyname2(const char*, int) {
    ++nameServiceQuestions;
    return nullptr;
}

int gethostbyname_r(const char*, hostent*, char*, size_t, hostent** result, int* error) {
    ++nameServiceQuestions;
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return 0;
}

int gethostbyname2_r(const char*, int, hostent*, char*, size_t, hostent** result, int* error) {
    ++nameServiceQuestions;
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return 0;
}

hostent* gethostbyaddr(const void*, socklen_t, int) {
    ++nameServiceQuestions;
    return nullptr;
}

int getnameinfo(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int) {
    ++nameServiceQuestions;
    return EAI_NONAME;
}

}  // extern "C"

namespace {

TEST(HostLookup, AddressesComeFromTheInterfacesWithoutAnyNameService) {
    const struct {
        const char* What;
        std::vector<FakeInterface> Interfaces;
        const char* Expected;
    } cases[] = {
        {"the last address of the interfaces, in their order",
         {{"lo", AF_INET, "127.0.0.1", true},
          {"eth0", AF_INET, "10.0.0.5", true},
          {"eth0", AF_INET6, "fe80::1", true},
          {"wlan0", AF_INET, "192.168.1.7", true},
          {"lo", AF_INET6, "::1", true}},
         "192.168.1.7"},
        {"loopback after the others does not count",
         {{"eth0", AF_INET, "10.0.0.5", true}, {"lo", AF_INET, "127.0.0.1", true}},
         "10.0.0.5"},
        {"an interface that is down does not count",
         {{"eth0", AF_INET, "10.0.0.5", true}, {"eth1", AF_INET, "172.16.0.9", false}},
         "10.0.0.5"},
        {"loopback when there is nothing else",
         {{"lo", AF_INET, "127.0.0.1", true}, {"lo", AF_INET, "127.0.1.1", true}},
         "127.0.1.1"},
        {"no IPv4 address at all", {{"eth0", AF_INET6, "fe80::1", true}}, "Unknown"},
        {"no interface", {}, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        interfaces = c.Interfaces;
        nameServiceQuestions = 0;
        const sysinfo::SocketInfo info(2, 0);
        EXPECT_EQ(info.GetIpAddress(), c.Expected);
        // The name is the machine's own, as gethostname gives it; with no
        // address at all both read "Unknown", as after a failed look-up.
        char name[128] = {};
        ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
        const bool found = std::string(c.Expected) != "Unknown";
        EXPECT_EQ(info.GetHostName(), found && name[0] != '\0' ? name : "Unknown");
        EXPECT_EQ(nameServiceQuestions.load(), 0);
    }
}

TEST(HostLookup, TheTestReallyStandsInFrontOfTheNameServices) {
    // Without this, a look-up that bypassed the counting functions would pass unseen.
    nameServiceQuestions = 0;
    addrinfo* list = nullptr;
    EXPECT_NE(getaddrinfo("localhost", nullptr, nullptr, &list), 0);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(nameServiceQuestions.load(), 2);
}

}  // namespace
